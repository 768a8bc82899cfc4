#pragma once

#include <QDateTime>
#include <QDialog>

class QLabel;

enum class AboutVariant { Talvora, Brenvik, Pavrund };

// The version line of the about boxes: "Версия программы: V от: date time" (the
// collector: "Версия: V от date time"); without the part from " от" when the date is unknown.
QString AboutVersionLine(AboutVariant variant, const QString &version, const QDateTime &exeDate);

// "О программе": a picture and the version line (from the program's own version and file date).
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(AboutVariant variant = AboutVariant::Talvora, QWidget *parent = nullptr);
    QLabel *lblVersion = nullptr;
};

// The installer's box: also "Программа установки сервера базы данных MYSQL", "\"Pavrund\"" and a close button.
class Tfrm_about : public TfrmAbout {
    Q_OBJECT
public:
    explicit Tfrm_about(QWidget *parent = nullptr);
};
