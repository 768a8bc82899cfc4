#include "collection/core/templatepresets.h"

namespace collection {

namespace templateediting {

namespace {

struct Layout {
    const char *key;
    const char *title;
    const char *make;
    // date, time, extension, line, number, mark, duration, account code, cost, caller number
    const char *date, *time, *ext, *line, *number, *mark, *duration, *account, *money, *clip;
    const char *incoming, *outgoing, *ddi;
    int dateFormat;
    int minLineLength;
    bool timeIsEnd;
    const char *source;
};

// Each layout is proven by the records of its family in tests/collection/core/corpus-*.txt.
// clang-format off
const Layout kLayouts[] = {
    // key, title, make,
    //  date    time    ext     line    number   mark     duration account  cost    clip
    //  incoming marks, outgoing marks, DDI marks, date format, shortest record, time is the end
    //  source
    {"panasonic-tda-a", "Panasonic KX-TDA / KX-TDE / KX-NS, шаблон A (80 колонок)", "Panasonic KX-TDA/TDE/NS (шаблон A)",
     "1,8",  "10,7", "18,5", "24,2", "27,25", "27,25", "58,8",  "67,10",  "0,0",  "0,0",
     "<I>", "", "<D>", 3, 60, true,
     "Panasonic KX-TDA100/200/600 Feature Guide, 1.26.1 SMDR, Pattern A; KX-NS1000 Feature Guide, 2.22.1"},
    {"panasonic-tda-c", "Panasonic KX-TDA / KX-TDE / KX-NS, шаблон C (120 колонок)", "Panasonic KX-TDA/TDE/NS (шаблон C)",
     "1,8",  "10,7", "18,5", "24,4", "29,50", "29,50", "85,8",  "106,10", "94,8", "0,0",
     "<I>", "", "<D>", 3, 100, true,
     "Panasonic KX-TDA100D Features Manual, 1.26.1 SMDR, Pattern C"},
    {"panasonic-ta", "Panasonic KX-TA / KX-TEA (80 колонок)", "Panasonic KX-TA616/KX-TEA308",
     "1,8",  "10,8", "19,4", "24,2", "27,32", "27,32", "60,9",  "70,4",   "0,0",  "0,0",
     "incoming", "", "", 3, 60, false,
     "Panasonic KX-TA616 Installation Manual, SMDR; KX-TEA308 Руководство по функциям, 1.20.1"},
    {"samsung", "Samsung DCS / DS / OfficeServ (с номером звонящего)", "Samsung DCS/OfficeServ",
     "15,5", "21,8", "1,4",  "11,3", "42,18", "39,2",  "30,8",  "61,12",  "0,0",  "74,15",
     "I,IT,T,TT", "O,OT", "", 2, 30, false,
     "Samsung DS-24D Specifications, SMDR report with caller ID; Samsung DCS Technical Manual, MMC 725"},
    {"partner", "Avaya / Lucent PARTNER", "Avaya/Lucent PARTNER",
     "3,8",  "12,5", "46,2", "43,2", "18,15", "1,1",   "34,8",  "49,16",  "0,0",  "0,0",
     "I", "C", "", 3, 40, false,
     "Lucent PARTNER manual, Call Reports, Figure 4-4; Avaya PARTNER Installation and Use Manual, SMDR"},
    {"nec", "NEC SL1000 / SL1100 / Aspire (с датой)", "NEC SL1000/SL1100",
     "12,5", "6,5",  "32,10", "18,4", "43,20", "1,5",  "23,8",  "64,16",  "0,0",  "0,0",
     "PIN,IVIN,IDIN", "POT,POTA,POTP,POTW,IVOT,IVOTP,IDOT", "", 6, 40, false,
     "NEC SL1000/SL1100 Features and Specifications Manual, Station Message Detail Recording, SMDR Report Format"},
    {"siemens-hipath", "Siemens HiPath 3000 / 5000", "Siemens HiPath 3000/5000",
     "1,8",  "9,8",  "23,6", "17,3", "42,25", "78,1",  "34,8",  "79,11",  "0,0",  "0,0",
     "1,3,5,7", "2,4,6,8,9", "", 1, 80, true,
     "Siemens HiPath 3000/5000 V9 Service documentation, GetAccount - Data Record Structure"},
    {"dk-cdb", "DK Digital CDB-600", "DK Digital CDB-600",
     "47,5", "53,5", "1,4",  "7,2",  "12,24", "12,24", "59,9",  "37,8",   "0,0",  "0,0",
     "Incoming,CLI", "", "DDI", 6, 50, false,
     "DK Digital CDB-600 Operating Instructions, SMDR output data format"},
    {"esi", "ESI IVX (табличный формат)", "ESI IVX",
     "3,5",  "9,8",  "27,3", "77,2", "31,28", "1,1",   "18,8",  "60,10",  "0,0",  "0,0",
     "I", "O", "", 6, 30, false,
     "ESI IVX C-Class Installation Manual, J.1 SMDR, tabular format"},
    {"altigen", "AltiGen AltiWare (исходящие с внутренних)", "AltiGen AltiWare",
     "2,5",  "8,6",  "24,4", "62,4", "34,26", "0,0",   "15,8",  "73,8",   "0,0",  "0,0",
     "", "", "", 6, 60, false,
     "AltiWare OE System Administration Manual, Call Accounting Report Formats, Extension Calls Out Format"},
};

// Delimited records: each position is a field number, "outgoing/incoming" where the field
// stands elsewhere for an incoming call. Proven by tests/collection/core/corpus-*.txt too.
struct DelimitedLayout {
    const char *key;
    const char *title;
    const char *make;
    const char *separator;
    //  date-time, time, extension, line, number, mark, duration, account code, cost
    const char *date, *time, *ext, *line, *number, *mark, *duration, *account, *money;
    int directionRule; // PbxTemplate::Direction
    const char *incoming, *outgoing, *internalDigits;
    const char *source;
};

const DelimitedLayout kDelimited[] = {
    // The extension is the first party (an "E" device; "V" voicemail); the second party is
    // the trunk line ("T9001"). Every record is one segment of a call.
    {"ipoffice-smdr", "Avaya IP Office SMDR (CSV)", "Avaya IP Office", ",",
     "1", "1", "12", "14", "6/4", "5", "2", "8", "0",
     0, "I", "O", "",
     "Avaya IP Office Manager, SMDR Fields and SMDR Examples (ipofficekb.avaya.com)"},
    // Master.csv of cdr_csv: the extension is the source of an outgoing call and the
    // destination channel of an incoming one ("SIP/101-0000000a", also when the dialled
    // extension is "s" or a queue); the line the other channel. Not the source channel: a
    // DAHDI trunk's channel "DAHDI/16-1" would look like a two-digit extension.
    {"asterisk-cdr-csv", "Asterisk / FreePBX cdr-csv (Master.csv)", "Asterisk cdr-csv", ",",
     "10", "10", "2/7", "7/6", "3/2", "0", "14", "1", "0",
     1, "", "", "2-5",
     "Asterisk documentation, CDR Variables and cdr_csv column order (accountcode, src, dst, dcontext, clid, "
     "channel, dstchannel, lastapp, lastdata, start, answer, end, duration, billsec, disposition, amaflags)"},
    // mod_cdr_csv, the "default" template: caller_id_name, caller_id_number,
    // destination_number, context, start_stamp, answer_stamp, end_stamp, duration, billsec,
    // hangup_cause, uuid, bleg_uuid, accountcode, read_codec, write_codec.
    {"freeswitch-cdr-csv", "FreeSWITCH mod_cdr_csv (шаблон default)", "FreeSWITCH cdr-csv", ",",
     "5", "5", "2/3", "0", "3/2", "0", "9", "13", "0",
     1, "", "", "2-5",
     "FreeSWITCH documentation, Configuration / CDR, CDR Examples (Master.csv); mod_cdr_csv default template"},
    // The CDR fields of 3CX in their default order: historyid, callid, duration, time-start,
    // time-answered, time-end, reason-terminated, from-no, to-no, from-dn, to-dn, dial-no,
    // reason-changed, final-number, final-dn, bill-code, bill-rate, bill-cost, bill-name,
    // chain, from-type, to-type, final-type, from-dispname, to-dispname, final-dispname,
    // missed-queue-calls. A call from a line is incoming, from an extension outgoing.
    {"3cx-cdr", "3CX CDR (файл или TCP)", "3CX CDR", ",",
     "4", "4", "8/14", "0", "12/8", "21", "3", "16", "18",
     0, "Line", "Extension", "",
     "3CX Phone System, CDR - Call Data Records, CDR output fields"},
};
// clang-format on

QList<TemplatePreset> makePresets()
{
    QList<TemplatePreset> presets;
    for (const Layout &l : kLayouts) {
        TemplatePreset p;
        p.key = QString::fromLatin1(l.key);
        p.title = QString::fromUtf8(l.title);
        p.source = QString::fromUtf8(l.source);
        TemplateEntry &e = p.entry;
        e.ats_name = QString::fromUtf8(l.make);
        e.ats_Date = QString::fromLatin1(l.date);
        e.ats_Time = QString::fromLatin1(l.time);
        e.IntNumb = QString::fromLatin1(l.ext);
        e.LineNumb = QString::fromLatin1(l.line);
        e.CallNumb = QString::fromLatin1(l.number);
        e.IncomingMark = QString::fromLatin1(l.mark);
        e.SpeakTime = QString::fromLatin1(l.duration);
        e.accountCode = QString::fromLatin1(l.account);
        e.ats_money = QString::fromLatin1(l.money);
        e.trimSec = QStringLiteral("0");
        e.disa_sec = QStringLiteral("0,0");
        e.clip = QString::fromLatin1(l.clip);
        e.IncomingMarks = QString::fromUtf8(l.incoming);
        e.OutgoingMarks = QString::fromUtf8(l.outgoing);
        e.DdiMarks = QString::fromUtf8(l.ddi);
        e.DateFormat = l.dateFormat;
        e.MinLineLength = QString::number(l.minLineLength);
        e.TimeIsEnd = l.timeIsEnd;
        presets << p;
    }
    for (const DelimitedLayout &l : kDelimited) {
        TemplatePreset p;
        p.key = QString::fromLatin1(l.key);
        p.title = QString::fromUtf8(l.title);
        p.source = QString::fromUtf8(l.source);
        TemplateEntry &e = p.entry;
        e.ats_name = QString::fromUtf8(l.make);
        e.RecordKind = PbxTemplate::Delimited;
        e.FieldSeparator = QString::fromLatin1(l.separator);
        e.ats_Date = QString::fromLatin1(l.date);
        e.ats_Time = QString::fromLatin1(l.time);
        e.IntNumb = QString::fromLatin1(l.ext);
        e.LineNumb = QString::fromLatin1(l.line);
        e.CallNumb = QString::fromLatin1(l.number);
        e.IncomingMark = QString::fromLatin1(l.mark);
        e.SpeakTime = QString::fromLatin1(l.duration);
        e.accountCode = QString::fromLatin1(l.account);
        e.ats_money = QString::fromLatin1(l.money);
        e.trimSec = QStringLiteral("0");
        e.disa_sec = QStringLiteral("0");
        e.clip = QStringLiteral("0,0");
        e.DirectionRule = l.directionRule;
        e.IncomingMarks = QString::fromUtf8(l.incoming);
        e.OutgoingMarks = QString::fromUtf8(l.outgoing);
        e.InternalDigits = QString::fromLatin1(l.internalDigits);
        e.MinLineLength = QStringLiteral("1");
        presets << p;
    }
    return presets;
}

} // namespace

const QList<TemplatePreset> &TemplatePresets()
{
    static const QList<TemplatePreset> presets = makePresets();
    return presets;
}

const TemplatePreset *FindTemplatePreset(const QString &key)
{
    for (const TemplatePreset &p : TemplatePresets())
        if (p.key == key)
            return &p;
    return nullptr;
}

} // namespace templateediting

} // namespace collection
