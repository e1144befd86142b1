#pragma once

#include "platform/Colors.h"

#include <QWidget>

class TCanvas;

// Horizontal bar showing Position out of MaxValue as a colour ramp from
// StartColor at the left edge to EndColor at the end of the filled part,
// BackColor beyond it, a bevel around and the percentage centred on it.
// Setters that change what is shown repaint at once.
class TGradProgress : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBevelStyle BevelStyle READ BevelStyle WRITE setBevelStyle)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
    Q_PROPERTY(uint StartColor READ StartColor WRITE setStartColor)
    Q_PROPERTY(uint EndColor READ EndColor WRITE setEndColor)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int Position READ Position WRITE setPosition)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Step READ Step WRITE setStep)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE setShowPercent)
    Q_PROPERTY(uint FontColor READ FontColor WRITE setFontColor)
public:
    enum TBevelStyle { bsLowered, bsRaised };
    Q_ENUM(TBevelStyle)

    explicit TGradProgress(QWidget *parent = nullptr);

    TBevelStyle BevelStyle() const { return bevelStyle_; }
    void setBevelStyle(TBevelStyle value);
    int BevelWidth() const { return bevelWidth_; }
    // Stored only within 1..10 and when both bands leave 4 pixels of the
    // width; repaints either way.
    void setBevelWidth(int value);
    // StartColor and EndColor are taken by their bytes, never as system colours.
    TColor StartColor() const { return startColor_; }
    void setStartColor(TColor value);
    TColor EndColor() const { return endColor_; }
    void setEndColor(TColor value);
    TColor BackColor() const { return backColor_; }
    void setBackColor(TColor value);
    int Position() const { return position_; }
    // Values outside 0..MaxValue are ignored without a repaint.
    void setPosition(int value);
    int MaxValue() const { return maxValue_; }
    // A MaxValue below Position pulls Position down to it.
    void setMaxValue(int value);
    int Step() const { return step_; }
    void setStep(int value) { step_ = value; }
    bool ShowPercent() const { return showPercent_; }
    void setShowPercent(bool value);
    // Colour of the percentage text (the font's colour).
    TColor FontColor() const { return fontColor_; }
    void setFontColor(TColor value);

    Q_INVOKABLE void Stepit();

    // Paint events received so far, for tests that check when a setter repaints.
    int paintCount() const { return paintCount_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void Paint(TCanvas &canvas);

private:
    void SplitColors();
    int FilledWidth() const;

    int startRed_ = 0;
    int startGreen_ = 0;
    int startBlue_ = 0;
    int deltaRed_ = 0;
    int deltaGreen_ = 0;
    int deltaBlue_ = 0;
    TBevelStyle bevelStyle_ = bsLowered;
    int bevelWidth_ = 1;
    TColor startColor_ = clBlue;
    TColor endColor_ = clRed;
    TColor backColor_ = clBtnFace;
    int position_ = 0;
    int maxValue_ = 100;
    int step_ = 1;
    bool showPercent_ = true;
    TColor fontColor_ = clWhite;
    int paintCount_ = 0;
};
