#include "shared/window/aboutbox.h"

#include "shared/core/sysutils.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

QString AboutVersionLine(AboutVariant variant, const QString &version, const QDateTime &exeDate)
{
    const bool collector = variant == AboutVariant::Brenvik;
    QString line = (collector ? QStringLiteral("Версия: ") : QStringLiteral("Версия программы: ")) + version;
    if (exeDate.isValid())
        line += (collector ? QStringLiteral(" от ") : QStringLiteral(" от: ")) +
                exeDate.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return line;
}

namespace {

QPixmap picture()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2a, 0x5d, 0x9f));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(38);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("\u260E"));
    return pm;
}

} // namespace

TfrmAbout::TfrmAbout(AboutVariant variant, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("imgLogo"));
    image->setPixmap(picture());
    top->addWidget(image, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    if (variant == AboutVariant::Pavrund) {
        texts->addWidget(new QLabel(QStringLiteral("Программа установки сервера базы данных MYSQL"), this));
        texts->addWidget(new QLabel(QStringLiteral("\"Pavrund\""), this));
    } else {
        auto *name = new QLabel(
            variant == AboutVariant::Brenvik ? QStringLiteral("Phone Brenvik") : QStringLiteral("Talvora"), this);
        QFont f = name->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 3);
        name->setFont(f);
        texts->addWidget(name);
    }
    QString line;
    try {
        line = AboutVersionLine(variant, GetOwnVersion(), GetExeFileDate());
    } catch (...) {
        line.clear();
    }
    lblVersion = new QLabel(line, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    texts->addWidget(lblVersion);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)
        ->setText(variant == AboutVariant::Pavrund ? QStringLiteral("Закрыть") : QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

Tfrm_about::Tfrm_about(QWidget *parent) : TfrmAbout(AboutVariant::Pavrund, parent) {}
