/*
 * Maps the settings' EndProg and SerialOffProj to the dialog's ticks, maps a choice or the stored
 * settings to the command code sent at close, and builds the modal dialog. Its two click handlers
 * keep shutting the PC down tied to quitting the program, and Ask returns the ticks only when OK
 * closes it.
 */
#include "links/uNetOffDlg.h"

#include "core/uRemoteCmds.h"
#include "platform/gui/uDialogRunner.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

tNetOffChoice NetOffPresets(int32_t endProg, bool serialOffProj)
{
    const auto prog = static_cast<uint32_t>(endProg);
    // ProgOff is ticked for either end command, since shutting the PC down quits the program too;
    // any other EndProg ticks neither quit box.
    return {prog == CmdShutdownPc, prog == CmdShutdownPc || prog == CmdCloseProgram, serialOffProj};
}

uint32_t NetOffCommand(const tNetOffChoice &choice)
{
    // keep is added to the code when the projector stays on: PcOff with ProjOff unticked gives
    // CmdShutdownPc + CmdKeepProjectorOn.
    const uint32_t keep = choice.ProjOff ? 0 : CmdKeepProjectorOn;
    if (choice.PcOff)
        return CmdShutdownPc + keep;
    if (choice.ProgOff)
        return CmdCloseProgram + keep;
    // With neither quit ticked only a projector switch-off can be sent; with nothing ticked the
    // result is 0.
    return keep == 0 ? CmdProjectorOff : 0;
}

uint32_t StoredEndCommand(int32_t endProg, bool serialOffProj)
{
    const uint32_t keep = serialOffProj ? 0 : CmdKeepProjectorOn;
    // Any nonzero EndProg is sent as stored, with keep added.
    if (endProg != 0)
        return static_cast<uint32_t>(endProg) + keep;
    return keep == 0 ? CmdProjectorOff : 0;
}

tNetOffDlg::tNetOffDlg(const tNetOffChoice &presets, QWidget *parent) : QDialog(parent)
{
    setObjectName("NetOffDlg");
    setWindowTitle("Távoli (vetítő) gép leállítása");
    auto *label = new QLabel("A program leállításakor a vetítő gépet is leállíthatja.\r\nVálaszthat az alábbi "
                             "opciók közül:", this);
    label->setObjectName("Label1");
    m_pcOffCk = new QCheckBox("Vetítő számító&gép kikapcsolása", this);
    m_pcOffCk->setObjectName("PcOffCk");
    m_progOffCk = new QCheckBox("Vetítő &programból kilépés", this);
    m_progOffCk->setObjectName("ProgOffCk");
    m_projOffCk = new QCheckBox("&Vetítő projektor kikapcsolása", this);
    m_projOffCk->setObjectName("ProjOffCk");
    m_pcOffCk->setChecked(presets.PcOff);
    m_progOffCk->setChecked(presets.ProgOff);
    m_projOffCk->setChecked(presets.ProjOff);
    auto *ok = new QPushButton("&OK", this);
    ok->setObjectName("OkBtn");
    ok->setDefault(true);
    auto *cancel = new QPushButton("Még&sem", this);
    cancel->setObjectName("CancelBtn");
    connect(m_pcOffCk, &QCheckBox::clicked, this, &tNetOffDlg::PcOffCkClick);
    connect(m_progOffCk, &QCheckBox::clicked, this, &tNetOffDlg::ProgOffCkClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pcOffCk);
    layout->addWidget(m_progOffCk);
    layout->addWidget(m_projOffCk);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Shutting the PC down quits the program too.
void tNetOffDlg::PcOffCkClick()
{
    // Only an enabled quit box is ticked along with the PC shutdown.
    if (m_pcOffCk->isChecked() && m_progOffCk->isEnabled())
        m_progOffCk->setChecked(true);
}

void tNetOffDlg::ProgOffCkClick()
{
    // Unticking quit also unticks the PC shutdown, which would quit the program anyway.
    if (!m_progOffCk->isChecked() && m_pcOffCk->isEnabled())
        m_pcOffCk->setChecked(false);
}

tNetOffChoice tNetOffDlg::Choice() const
{
    return {m_pcOffCk->isChecked(), m_progOffCk->isChecked(), m_projOffCk->isChecked()};
}

std::optional<tNetOffChoice> tNetOffDlg::Ask(const tNetOffChoice &presets, QWidget *parent)
{
    tNetOffDlg dialog(presets, parent);
    const tKeyboardReturn keyboard(dialog); // "Mégsem" keeps the program running
    // Anything but OK gives no choice.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}
