#pragma once
// Ending the projector PCs with the controller: the end command a close sends, from the settings or from the
// dialog in which the operator chooses to quit the projector program, shut the projector PC down and switch
// its projector off.

#include <QDialog>
#include <cstdint>
#include <optional>

class QCheckBox;

// What the operator ticks.
struct tNetOffChoice {
    bool PcOff = false;   // shut the projector PC down (implies quitting the program)
    bool ProgOff = false; // quit the projector program
    bool ProjOff = false; // switch the projector off by its script
    bool operator==(const tNetOffChoice &) const = default;
};

// The dialog's ticks from the settings EndProg and SerialOffProj.
tNetOffChoice NetOffPresets(int32_t endProg, bool serialOffProj);
// The command a choice sends; 0: nothing is sent.
uint32_t NetOffCommand(const tNetOffChoice &choice);
// The command a close sends without the dialog: the stored one, or the projector switch-off alone.
uint32_t StoredEndCommand(int32_t endProg, bool serialOffProj);

class tNetOffDlg : public QDialog {
    Q_OBJECT
public:
    tNetOffDlg(const tNetOffChoice &presets, QWidget *parent = nullptr);
    tNetOffChoice Choice() const;
    // Shown modally; none when cancelled.
    static std::optional<tNetOffChoice> Ask(const tNetOffChoice &presets, QWidget *parent);

private:
    void PcOffCkClick();
    void ProgOffCkClick();

    QCheckBox *m_pcOffCk;
    QCheckBox *m_progOffCk;
    QCheckBox *m_projOffCk;
};
