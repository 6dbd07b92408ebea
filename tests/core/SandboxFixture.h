// A program folder, a save area and a working directory in a temporary
// folder, with the current folder set to the program folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/File/LoadSave.h"

class SandboxFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = std::make_unique<testsupport::TempDir>();
        m_Program = m_Root->Path() + "/game/";
        m_Save = m_Root->Path() + "/save/Ohmling/";
        std::filesystem::create_directories(m_Program);
        m_Chdir = std::make_unique<testsupport::ScopedChdir>(m_Program);
        LoadSave_SetProgramDirectory(m_Program.c_str());
        LoadSave_SetSaveDirectory(m_Save.c_str());
        LoadSave_SetWorkingDirectory(m_Program.c_str());
        LoadSave_ClearDialogPicks();
    }
    void TearDown() override
    {
        LoadSave_SetProgramDirectory(nullptr);
        LoadSave_SetSaveDirectory(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        LoadSave_ClearDialogPicks();
        m_Chdir.reset();
        m_Root.reset();
    }

    std::string Root() const { return m_Root->Path(); }
    std::unique_ptr<testsupport::TempDir> m_Root;
    std::unique_ptr<testsupport::ScopedChdir> m_Chdir;
    std::string m_Program;  // both end with '/'
    std::string m_Save;
};
