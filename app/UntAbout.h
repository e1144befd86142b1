#pragma once

#include "ui_UntAbout.h"

#include <QWidget>

class TfrmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    Ui::TfrmAbout ui;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool placed_ = false;
};

extern TfrmAbout *frmAbout;
