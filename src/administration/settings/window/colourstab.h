#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace settings {

struct ProgramSettings;

// The tab "Цвета": the grids' colours and the call list's highlights. A colour chosen
// (or reset) takes effect at once: it is stored in the program-wide settings and in the
// colours the grids paint with, and coloursChanged() asks the windows to repaint. The
// zebra switch, the long-call minutes and the number prefix are stored on closing.
class ColoursTab : public QWidget {
    Q_OBJECT
public:
    enum Colour { Selected, Focused, Odd, Even, LongCall, Prefix, Holidays, ColourCount };

    ColoursTab(ProgramSettings &settings, QWidget *parent = nullptr);

    void store(ProgramSettings &settings) const;
    // The current value of a colour (blue-green-red, as stored).
    quint32 colour(Colour which) const;
    // The sample and "Выбрать" of a colour.
    QFrame *sample(Colour which) const { return m_samples[which]; }
    QPushButton *chooseButton(Colour which) const { return m_choose[which]; }

    QPushButton *btnDefaultTable = nullptr;
    QPushButton *btnDefaultCalls = nullptr;
    QCheckBox *chbSebra = nullptr;
    QSpinBox *spnMaxRingTime = nullptr;
    QLineEdit *edtStartNum = nullptr;

    // The colour dialog: returns the colour chosen, invalid when cancelled (checks replace it).
    std::function<QColor(const QColor &initial, QWidget *parent)> chooseColour;

signals:
    void coloursChanged();

private:
    void choose(Colour which);
    void setColour(Colour which, quint32 bgr);
    void publishGridColours();
    void showSamples();

    ProgramSettings &m_settings;
    QFrame *m_samples[ColourCount] = {};
    QPushButton *m_choose[ColourCount] = {};
};

} // namespace settings
