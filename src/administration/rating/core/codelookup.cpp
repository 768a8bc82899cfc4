#include "administration/rating/core/codelookup.h"

#include "administration/rating/core/ratingjob.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"
#include "shared/core/textutils.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace rating {

// The copy states its code page: a temporary table would otherwise take the database's default.
const char *const kImportMaskSelect =
    "DEFAULT CHARSET=cp1251 select * from phonemask order by tarPlan,kontrol desc, length(mask) ";
const char *const kRatingMaskSelect = "DEFAULT CHARSET=cp1251 select * from phonemask where tarPlan in (select idPlan "
                                      "from ats_tarplan) order by tarPlan,kontrol desc, length(mask)";

namespace {

// How the server compares a code with the start of a number: without regard to
// letter case, trailing blanks ignored.
QString codeKey(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end).toLower();
}

// FNV-1a over UTF-16 units, fed one unit at a time so that every prefix of a number is
// hashed in one pass.
constexpr quint64 kHashStart = 14695981039346656037ULL;
inline quint64 hashStep(quint64 h, char16_t unit)
{
    h = (h ^ (unit & 0xff)) * 1099511628211ULL;
    return (h ^ (unit >> 8)) * 1099511628211ULL;
}

quint64 keyHash(QStringView key)
{
    quint64 h = kHashStart;
    for (const QChar c : key)
        h = hashStep(h, c.unicode());
    return h;
}

double money(const QVariant &value)
{
    return ToMoney(value.toDouble());
}

} // namespace

CodeMatch CodeMatchFromRow(const QSqlQuery &query)
{
    const QSqlRecord r = query.record();
    auto v = [&](const char *name) { return query.value(r.indexOf(QLatin1String(name))); };
    CodeMatch m;
    m.found = true;
    m.idMask = v("idMask").toLongLong();
    m.direction = v("pDirection").toString().trimmed();
    m.costDay = money(v("costDay"));
    m.costNight = money(v("costNight"));
    m.costMestDay = money(v("costMestDay"));
    m.costMestNight = money(v("costMestNight"));
    m.dayStart = v("time1_tar1").toTime();
    m.dayEnd = v("time2_tar1").toTime();
    m.nightStart = v("time1_tar2").toTime();
    m.nightEnd = v("time2_tar2").toTime();
    m.nds = v("nds").toDouble();
    m.surcharge = v("nadb_50_ot_1_min").toDouble();
    m.weekendReduced = v("lgotaVyh").toInt();
    m.isMobile = v("isMobile").toInt();
    m.formula = v("formula").toString();
    return m;
}

CodeMatch IsFoundCode(Database &db, const QString &number, qint64 plan, const JobHooks *hooks)
{
    const QString sql = QStringLiteral("select * from tmpMask where tarPlan=") + QString::number(plan) +
                        QStringLiteral(" and mask = substr(") + SqlQuote(number) +
                        QStringLiteral(",1,length(mask)) order by kontrol desc, length(mask) desc");
    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, sql, true);
        CodeMatch m;
        if (q.next())
            m = CodeMatchFromRow(q);
        q.finish();
        return m;
    } catch (const std::exception &e) {
        if (hooks)
            hooks->showNotice(QStringLiteral("Ошибка"),
                              QStringLiteral("Ошибка обработки кодов городов ") + ErrorText(e), NoticeKind::Error);
        return {};
    }
}

void CodeDirectory::load(Database &db, const QString &sql)
{
    m_codes.clear();
    m_keys.clear();
    m_plans.clear();
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, sql, true);
    const QSqlRecord r = q.record();
    const int planIndex = r.indexOf(QStringLiteral("tarPlan"));
    const int maskIndex = r.indexOf(QStringLiteral("mask"));
    const int kontrolIndex = r.indexOf(QStringLiteral("kontrol"));
    while (q.next()) {
        const qint64 plan = q.value(planIndex).toLongLong();
        const QString mask = q.value(maskIndex).toString();
        const int kontrol = q.value(kontrolIndex).toInt();
        std::vector<Group> &groups = m_plans[plan];
        auto it = groups.begin();
        while (it != groups.end() && it->kontrol > kontrol)
            ++it;
        if (it == groups.end() || it->kontrol != kontrol) {
            Group g;
            g.kontrol = kontrol;
            it = groups.insert(it, std::move(g));
        }
        auto &codes = it->byLength[int(mask.size())];
        const QString key = codeKey(mask);
        // The same code twice: the first row read wins. Two codes of one hash (never seen
        // with a 64-bit hash, but possible): the second one is not reachable, as a copy.
        if (!codes.emplace(keyHash(key), qsizetype(m_codes.size())).second)
            continue;
        m_codes.push_back(CodeMatchFromRow(q));
        m_keys.push_back(key);
    }
    q.finish();
}

const CodeMatch *CodeDirectory::match(const std::unordered_map<quint64, qsizetype> &codes, quint64 hash,
                                      QStringView key) const
{
    const auto found = codes.find(hash);
    if (found == codes.end() || QStringView(m_keys[size_t(found->second)]) != key)
        return nullptr;
    return &m_codes[size_t(found->second)];
}

const CodeMatch *CodeDirectory::find(const QString &number, qint64 plan) const
{
    const auto planIt = m_plans.constFind(plan);
    if (planIt == m_plans.constEnd())
        return nullptr;
    bool ascii = true, upper = false;
    for (const QChar c : number) {
        ascii = ascii && c.unicode() < 0x80;
        upper = upper || (c.unicode() >= u'A' && c.unicode() <= u'Z');
    }
    if (!ascii) {
        for (const Group &group : *planIt) {
            for (const auto &[length, codes] : group.byLength) {
                const QString key = codeKey(number.left(length));
                if (const CodeMatch *m = match(codes, keyHash(key), key))
                    return m;
            }
        }
        return nullptr;
    }
    // Plain characters keep their places when lowered: each prefix is a view of one lowered
    // copy, or of the number itself when it has no capital letter (digits: the usual case).
    // The hash of every prefix comes from one pass over the number.
    const QString lower = upper ? number.toLower() : number;
    constexpr qsizetype kKept = 64;
    quint64 prefixHash[kKept + 1];
    const qsizetype hashed = qMin(lower.size(), kKept);
    prefixHash[0] = kHashStart;
    for (qsizetype i = 0; i < hashed; ++i)
        prefixHash[i + 1] = hashStep(prefixHash[i], lower.at(i).unicode());
    for (const Group &group : *planIt) {
        for (const auto &[length, codes] : group.byLength) {
            qsizetype end = qMin(qsizetype(length), lower.size());
            while (end > 0 && lower.at(end - 1) == QLatin1Char(' '))
                --end;
            const QStringView key(lower.constData(), end);
            if (const CodeMatch *m = match(codes, end <= hashed ? prefixHash[end] : keyHash(key), key))
                return m;
        }
    }
    return nullptr;
}

} // namespace rating
