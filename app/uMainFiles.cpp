// The main window's song-order files: loading into tabs, saving, exporting, the open dialog, the recent files and
// the song orders loaded at start-up.
#include "app/uMain.h"

#include "app/uCommandLine.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "store/uTxTarSave.h"

#include <QFileDialog>

namespace {

constexpr const char *kFilter = "Énekrend (*.dia);;Minden fájl (*)";

// The song-order dialogs, opening at the main window's top-left corner.
class tQtDiaFileDialogs final : public tDiaFileDialogs {
public:
    explicit tQtDiaFileDialogs(QWidget *main) : m_main(main) {}

    std::vector<std::string> OpenDia(const std::string &folder) override
    {
        QFileDialog dialog(m_main, "Énekrend megnyitása", QStr(folder), kFilter);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setDefaultSuffix("dia");
        std::vector<std::string> files;
        if (Run(dialog))
            for (const QString &file : dialog.selectedFiles())
                files.push_back(StdStr(file));
        return files;
    }
    std::string SaveDia(const std::string &folder, const std::string &fileName) override
    {
        QFileDialog dialog(m_main, "Énekrend mentése", QStr(folder), kFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("dia");
        dialog.selectFile(QStr(fileName));
        return Run(dialog) && !dialog.selectedFiles().isEmpty() ? StdStr(dialog.selectedFiles().first()) : std::string();
    }

private:
    bool Run(QFileDialog &dialog)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog); // a native dialog cannot be placed
        dialog.move(m_main->geometry().topLeft());
        return dialog.exec() == QDialog::Accepted;
    }
    QWidget *m_main;
};

} // namespace

void TMainForm::CreateFiles()
{
    m_qtDialogs = std::make_unique<tQtDiaFileDialogs>(this);
    m_files = std::make_unique<tMainFiles>(static_cast<tFilesHost &>(*this), m_globals, *m_qtDialogs,
                                           DefaultSaveFileOps());
}

void TMainForm::UseFileServices(tDiaFileDialogs &dialogs, tSaveFileOps &fileOps)
{
    m_files = std::make_unique<tMainFiles>(static_cast<tFilesHost &>(*this), m_globals, dialogs, fileOps);
}

bool TMainForm::SaveDia()
{
    return m_files->SaveDia(false, false);
}

bool TMainForm::SaveDia(bool overwrite, bool exportFlag)
{
    return m_files->SaveDia(overwrite, exportFlag);
}

void TMainForm::LoadDia(const std::string &file, int tab)
{
    m_files->LoadDia(file, tab);
}

void TMainForm::OpenDiaDialog()
{
    m_files->OpenDiaDialog();
}

void TMainForm::LoadRecentFile(int k)
{
    m_files->LoadRecentFile(k);
}

void TMainForm::LoadStartDias(const tCommandLine &commandLine)
{
    if (m_globals.Profil().AutoLoadDia)
        m_files->LoadDatedDia(QDate::currentDate());
    m_files->LoadCommandLineDia(commandLine);
}

tDiaWriteOptions TMainForm::WriteOptions()
{
    tDiaWriteOptions options;
    options.DoubleSlides = m_diaLst->Logic().DoubleSlides();
    options.SoundColumns = m_diaLst->Logic().SoundColumns();
    return options;
}
