#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace collection {

// The call built from one PBX line by the parser.
struct CallRecord {
    int idTemplate = 0;
    QString ats_name;     // up to 40 characters
    QDate date;           // call date
    QTime time;           // call start time
    int IntNumb = 0;      // internal number: the digits of the printed extension
    QString IntNumbText;  // the extension as printed ("*123", "C-05"), up to 10 characters
    int LineNumb = 0;     // line number as printed
    QString CallNumb;     // dialled number: 0-9, '#', '*'; up to 25 characters
    QString IncomingMark; // "I" for an incoming call, else empty
    int SpeakTimeSec = 0; // counted duration in seconds
    QString accountCode;  // up to 10 characters
    double ats_money = 0;
    int trimSec = 0;
    double disa_sec = 0;
    QString callerNumber; // CLIP: 0-9, '#', '*'; up to 25 characters
    QString ddiNumber;    // the number dialled to reach the PBX (DDI): 0-9, '#', '*'; up to 25 characters
};

} // namespace collection
