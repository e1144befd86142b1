#include "app/UntAbout.h"

#include "app/Fonts.h"

#include <QScreen>

TfrmAbout *frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget *parent)
    // A separate top-level window kept above all others; its close box only hides it.
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    ui.setupUi(this);
    ApplyStoredFonts(this);
    setFixedSize(380, 158);
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    // Centred over the main window the first time it is shown.
    if (!placed_) {
        placed_ = true;
        const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QRect over = owner && owner->isVisible() ? owner->frameGeometry()
                                                       : screen()->availableGeometry();
        move(over.center() - rect().center());
    }
    QWidget::showEvent(event);
}
