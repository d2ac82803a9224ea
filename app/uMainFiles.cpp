// The main window's song-order files: loading into tabs, saving, exporting, the open dialog, the recent files and
// the song orders loaded at start-up.
#include "app/uMain.h"

#include "app/uCommandLine.h"
#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "store/uTxTarSave.h"

void TMainForm::CreateFiles()
{
    // Every file operation below goes through m_files, so this or UseFileOps must run before any
    // of them.
    UseFileOps(DefaultSaveFileOps());
}

void TMainForm::UseFileOps(tSaveFileOps &fileOps)
{
    // Replaces any earlier tMainFiles, with the window itself as the files host; fileOps is kept
    // by reference, so it must live as long as the new object.
    m_files = std::make_unique<tMainFiles>(static_cast<tFilesHost &>(*this), m_globals, fileOps);
}

bool TMainForm::SaveDia()
{
    // Since overwrite is false, this plain save always opens the save dialog, even when the song
    // order already has a name.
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

void TMainForm::LoadRecentDia(const std::string &file)
{
    m_files->LoadRecentDia(file);
}

void TMainForm::LoadStartDias(const tCommandLine &commandLine)
{
    // Both loads go into the current tab, so a file named on the command line replaces today's
    // dated song order.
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
