#include "administration/browsing/window/chartimage.h"

#include "shared/core/applog.h"
#include "shared/window/timedmessage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QWidget>

namespace browsing {

bool SaveChartImage(QWidget *view, const QString &path, const LogFile *log)
{
    QString format = QFileInfo(path).suffix().toLower();
    if (format.isEmpty())
        format = QStringLiteral("bmp");
    const QImage image = view->grab().toImage();
    if (image.isNull() || !image.save(path, format.toLatin1().constData())) {
        const QString text = QStringLiteral("Не удалось сохранить рисунок ") + QDir::toNativeSeparators(path);
        if (log)
            log->dated(QStringLiteral(", ") + text);
        TimedMessageDlg(QStringLiteral("Ошибка"), text, mtError, mbOK, false, 0);
        return false;
    }
    return true;
}

QString AskChartImagePath(QWidget *parent, const QString &suffix)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(parent, QStringLiteral("Сохранить как рисунок"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString bmp = QStringLiteral("Рисунок (*.bmp)"), png = QStringLiteral("Рисунок PNG (*.png)");
    dialog.setNameFilters(suffix == QLatin1String("png") ? QStringList{png, bmp} : QStringList{bmp, png});
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(QStringLiteral("Graphics"));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter.contains(QLatin1String("png")) ? QStringLiteral("png") : QStringLiteral("bmp"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace browsing
