#include "pointing/RemotePanel.h"

#include "remote/QrCode.h"
#include "remote/RemoteReadout.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSettings orbelonSettings()
{
    return QSettings(QStringLiteral("Orbelon"), QStringLiteral("orbelon"));
}

} // namespace

RemotePanel::RemotePanel(RemoteReadout *server, QWidget *parent)
    : QWidget(parent)
    , m_server(server)
    , m_enableCheck(new QCheckBox(tr("Show the readout on a phone (web page on this network)"), this))
    , m_portBox(new QSpinBox(this))
    , m_statusLabel(new QLabel(this))
    , m_addressLabel(new QLabel(this))
    , m_qrLabel(new QLabel(this))
    , m_newTokenButton(new QPushButton(tr("New token"), this))
{
    m_enableCheck->setObjectName(QStringLiteral("enableCheck"));
    m_portBox->setObjectName(QStringLiteral("portBox"));
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_addressLabel->setObjectName(QStringLiteral("addressLabel"));
    m_qrLabel->setObjectName(QStringLiteral("qrLabel"));
    m_newTokenButton->setObjectName(QStringLiteral("newTokenButton"));

    m_portBox->setRange(1, 65535);
    m_addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_addressLabel->setWordWrap(true);
    m_statusLabel->setWordWrap(true);
    m_newTokenButton->setToolTip(tr("Old links stop working and connected phones are dropped"));

    auto *form = new QFormLayout;
    form->addRow(tr("Port:"), m_portBox);
    form->addRow(tr("Status:"), m_statusLabel);
    form->addRow(tr("Links:"), m_addressLabel);
    auto *text = new QVBoxLayout;
    text->addWidget(m_enableCheck);
    text->addLayout(form);
    text->addWidget(m_newTokenButton, 0, Qt::AlignLeft);
    text->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(text, 1);
    layout->addWidget(m_qrLabel, 0, Qt::AlignTop);

    const QSettings settings = orbelonSettings();
    m_enableCheck->setChecked(settings.value(QStringLiteral("remote/enabled"), false).toBool());
    m_portBox->setValue(settings.value(QStringLiteral("remote/port"), RemoteReadout::DefaultPort).toInt());

    connect(m_enableCheck, &QCheckBox::toggled, this, &RemotePanel::onEnableToggled);
    connect(m_portBox, &QSpinBox::editingFinished, this, &RemotePanel::onPortEdited);
    connect(m_newTokenButton, &QPushButton::clicked, this, &RemotePanel::onNewTokenClicked);
    connect(m_server, &RemoteReadout::runningChanged, this, &RemotePanel::refresh);
    connect(m_server, &RemoteReadout::errorOccurred, this, &RemotePanel::refresh);
    connect(m_server, &RemoteReadout::clientCountChanged, this, &RemotePanel::refresh);
    connect(m_server, &RemoteReadout::tokenChanged, this, &RemotePanel::refresh);
    refresh();
}

void RemotePanel::onEnableToggled(bool on)
{
    orbelonSettings().setValue(QStringLiteral("remote/enabled"), on);
    if (on)
        m_server->start(quint16(m_portBox->value()));
    else
        m_server->stop();
    refresh();
}

void RemotePanel::onPortEdited()
{
    const quint16 port = quint16(m_portBox->value());
    orbelonSettings().setValue(QStringLiteral("remote/port"), port);
    if (m_enableCheck->isChecked() && (!m_server->isRunning() || m_server->port() != port))
        m_server->start(port);
    refresh();
}

void RemotePanel::onNewTokenClicked()
{
    m_server->regenerateToken();
}

void RemotePanel::refresh()
{
    const QStringList urls = m_server->urls();
    if (m_server->isRunning()) {
        m_statusLabel->setStyleSheet(QString());
        m_statusLabel->setText(
            tr("Serving on port %1, %n phone(s) following", nullptr, m_server->clientCount()).arg(m_server->port()));
        m_addressLabel->setText(urls.isEmpty() ? tr("No network address on this machine")
                                               : urls.join(QLatin1Char('\n')));
    } else if (m_enableCheck->isChecked() && !m_server->errorString().isEmpty()) {
        m_statusLabel->setStyleSheet(QStringLiteral("color: #b00000"));
        m_statusLabel->setText(m_server->errorString());
        m_addressLabel->clear();
    } else {
        m_statusLabel->setStyleSheet(QString());
        m_statusLabel->setText(tr("Off"));
        m_addressLabel->clear();
    }
    const QImage code = urls.isEmpty() ? QImage() : QrCode::image(urls.first(), 4);
    m_qrLabel->setPixmap(code.isNull() ? QPixmap() : QPixmap::fromImage(code));
    m_qrLabel->setVisible(!code.isNull());
}
