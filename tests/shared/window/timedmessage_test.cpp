// The timed message box: buttons, countdown and its results.
#include "shared/window/timedmessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QMessageBox *openBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

TEST(TimedMessage, NoCountdownWaitsForAButton)
{
    QStringList buttons;
    QString label = QStringLiteral("unset");
    QString text;
    QTimer::singleShot(1500, [&] { // later than any countdown would fire
        QMessageBox *box = openBox();
        ASSERT_NE(box, nullptr);
        text = box->text();
        QAbstractButton *no = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            buttons << b->text();
            if (b->text() == QStringLiteral("Нет"))
                no = b;
        }
        auto *count = box->findChild<QLabel *>(QStringLiteral("lbl_count"));
        if (count)
            label = count->text() + QStringLiteral("@") + QString::number(count->x()) + QLatin1Char(',') +
                    QString::number(count->y());
        ASSERT_NE(no, nullptr);
        no->click();
    });
    const int result = TimedMessageDlg(QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"), mtConfirmation,
                                       mbYes | mbNo, false, 0);
    EXPECT_EQ(result, mrNo);
    EXPECT_TRUE(buttons.contains(QStringLiteral("Да")));
    EXPECT_EQ(label, QStringLiteral("@4,2"));
    EXPECT_EQ(text, QStringLiteral("\nПродолжить?")); // the text starts on the second line
}

TEST(TimedMessage, CountdownAnswersYesOrCancel)
{
    for (bool expiryYes : {true, false}) {
        const int result = TimedMessageDlg(QStringLiteral("Сообщение"), QStringLiteral("\r\nЗакроется сама"), mtWarning,
                                           mbOK, true, 1, ButtonFaceColor(), expiryYes);
        EXPECT_EQ(result, expiryYes ? mrYes : mrCancel);
    }
    // a button pressed before the time runs out wins
    QTimer::singleShot(100, [] {
        if (QMessageBox *box = openBox())
            box->buttons().constFirst()->click();
    });
    EXPECT_EQ(TimedMessageDlg(QStringLiteral("Сообщение"), QStringLiteral("x"), mtInformation, mbOK, false, 3), mrOk);
}
