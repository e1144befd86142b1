// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui_AboutWindow.h"

#include <QWidget>

class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    Ui::AboutWindow ui;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool placed_ = false;
};
