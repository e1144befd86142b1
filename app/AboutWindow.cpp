// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutWindow.h"

#include "app/Fonts.h"

#include <QScreen>

AboutWindow::AboutWindow(QWidget *parent)
    // A separate top-level window kept above all others; its close box only hides it.
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    ui.setupUi(this);
    applyStoredFonts(this);
    setFixedSize(380, 158);
}

void AboutWindow::showEvent(QShowEvent *event)
{
    // Centred over the main window the first time it is shown.
    if (!placed_) {
        placed_ = true;
        const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : screen()->availableGeometry();
        move(over.center() - rect().center());
    }
    QWidget::showEvent(event);
}
