// Ohmling in a classroom, on a real X display: the project browser shows
// every name as it is (a "#" included), legible in every row with Polish
// accents, and a cut name keeps what tells it apart (pictures); a press,
// move and release in one instant acts where the button went down; the name
// offered at start is one no project has; a name a project already has asks
// whether to continue it; and a refused name comes back as typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "OhmlingXvfbSupport.h"

using namespace testsupport;

namespace
{
// How each dialog is answered, in the order they come.
enum class EAnswer
{
    Ok,
    Yes,
    No,
    Type,  // the text typed over what the prompt offers, then Return
    Edit,  // keys pressed in the prompt as it is offered, then Return
};
struct SAnswer
{
    EAnswer kind;
    std::string text;
    std::string field = {};  // what the prompt holds after an edit
};

struct SSession
{
    std::vector<SAnswer> answers;
    std::string drive;  // what the driver does in the editor after the last dialog
    std::vector<std::string> dialogs;
    std::vector<pid_t> typers;
    std::vector<std::string> untyped;  // what never showed in a prompt
    pid_t driver = -1;
    std::string closer;
};

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void OnShown(IDialogWindow& w, void* user)
{
    auto* s = static_cast<SSession*>(user);
    const size_t index = s->dialogs.size();
    s->dialogs.push_back(w.Text());
    const bool last = index + 1 == s->answers.size();
    const std::string drive =
        "g=$(await game) || exit 3\nsteps 2\n" + s->drive + "/usr/bin/python3 " + s->closer + " $g\n";
    if (index >= s->answers.size())
    {
        w.Press(w.HasButton(DIALOG_YES) ? DIALOG_NO : DIALOG_OK);  // one not expected: the test sees it
        return;
    }
    const SAnswer& a = s->answers[index];
    switch (a.kind)
    {
    case EAnswer::Ok:
    case EAnswer::Yes:
    case EAnswer::No:
        w.Press(a.kind == EAnswer::Ok ? DIALOG_OK : a.kind == EAnswer::Yes ? DIALOG_YES : DIALOG_NO);
        if (last)
            s->driver = Spawn(kOhmlingDriver + drive);
        return;
    case EAnswer::Type:
    case EAnswer::Edit:
    {
        // An edit is made once: sent again, it would edit the edited text.
        const bool type = a.kind == EAnswer::Type;
        const std::string keys = type ? "key ctrl+a BackSpace type --delay 80 " + Quoted(a.text) : a.text;
        if (!OhmlingType(w, keys, type ? a.text : a.field, type))
            s->untyped.push_back(type ? a.text : a.field);
        if (last)
            s->driver = Spawn(kOhmlingDriver + "xdotool key Return\n" + drive);
        else
            s->typers.push_back(Spawn("xdotool key Return"));
        return;
    }
    }
}

class OhmlingClassroomOnX : public COhmlingOnX
{
protected:
    OhmlingClassroomOnX() : COhmlingOnX(true) {}

    std::filesystem::path Projects() const { return std::filesystem::path(m_Home / "data") / "Ohmling" / "Obwody"; }

    void SaveProject(const std::string& name, const std::string& text = "[obj1_1]\r\nnazwa=o_PGora\r\n")
    {
        std::filesystem::create_directories(Projects());
        std::ofstream(Projects() / (name + ".ohl"), std::ios::binary) << text;
    }

    int Play(SSession& s)
    {
        int status = PlayOhmling(s, OnShown);
        for (pid_t typer : s.typers)
            Stop(typer);
        EXPECT_TRUE(s.untyped.empty()) << "never in the prompt: " << s.untyped.front();
        return status;
    }

    // The project files by name.
    std::set<std::string> ProjectNames() const
    {
        std::set<std::string> names;
        if (std::filesystem::exists(Projects()))
            for (const auto& entry : std::filesystem::directory_iterator(Projects()))
                names.insert(entry.path().filename().string());
        return names;
    }

    std::string Project(const std::string& file) const { return ReadFile((Projects() / file).string()); }

    // A session without a project that shows the browser: pictures of it,
    // before and after scrolling `scroll` rows down with the wheel.
    void ShootBrowser(const std::string& shot, int scroll = 0, const std::string& scrolledShot = "")
    {
        std::filesystem::remove(shot);
        SSession s;
        s.answers = {{EAnswer::Ok, ""}, {EAnswer::No, ""}};
        s.drive = "press 50 380; after at \"300 300\" xdotool mousemove --window $g 300 300; steps 36; shot " +
                  shot + "\n";
        // Each turn of the wheel seen by a step of its own.
        if (scroll > 0)
            s.drive += "for i in $(seq " + std::to_string(scroll) +
                       "); do after wheel 1 xdotool click 5; done; steps 30; shot " + scrolledShot + "\n";
        ASSERT_EQ(Play(s), 0);
        ASSERT_TRUE(std::filesystem::exists(shot)) << "no picture " << shot;
    }
};

// Measures a picture of the browser with python: `body` prints a line of
// numbers from `im` (the picture) and the helpers below.
std::string MeasureBrowser(const std::string& shot, const std::string& body)
{
    const std::string script =
        "/usr/bin/python3 -c \"\n"
        "from PIL import Image\n"
        "im = Image.open('" + shot + "').convert('RGB')\n"
        "X0, X1, Y0 = 3, 78, 192\n"
        "def band(r): return [im.getpixel((x, y)) for y in range(Y0 + 15 * r, Y0 + 15 * r + 15) for x in range(X0, X1)]\n"
        "def ink(p): return min(p) >= 200\n"
        "def dark(p): return sum(p) < 300\n"
        "def inked(r): return sum(1 for p in band(r) if ink(p))\n"
        "def line(y): return sum(1 for x in range(X0, X1) if ink(im.getpixel((x, y))))\n"
        "def right(r): return max([x for x in range(X0, X1) for y in range(Y0 + 15 * r, Y0 + 15 * r + 15) if ink(im.getpixel((x, y)))] or [0])\n"
        "def differ(a, b): return sum(1 for p, q in zip(band(a), band(b)) if abs(sum(p) - sum(q)) > 150)\n" +
        body + "\"";
    FILE* p = popen(script.c_str(), "r");
    if (!p)
        return "";
    char text[512] = {};
    std::string out = fgets(text, sizeof text, p) ? text : "";
    pclose(p);
    return out;
}

std::vector<int> Numbers(const std::string& line)
{
    std::vector<int> out;
    size_t at = 0;
    while (at < line.size())
    {
        size_t used = 0;
        try
        {
            out.push_back(std::stoi(line.substr(at), &used));
        }
        catch (...)
        {
            break;
        }
        at += used;
    }
    return out;
}

// Every name of a class's folder shows in its own row, each row different
// from every other, and no row's letters reach the line under its band.
TEST_F(OhmlingClassroomOnX, EveryRowOfTheBrowserShowsItsOwnNameInsideItsBand)
{
    std::vector<std::string> names = {"Obwód #1", "klasa#3#b", "żżż", "ślepy", "Ćma"};
    for (int i = 1; i <= 12; ++i)
        names.push_back(std::string("zadanie ") + (i < 10 ? "0" : "") + std::to_string(i));
    for (const std::string& n : names)
        SaveProject(n);
    const std::string top = OhmlingShotPath("classroom-browser-top.png");
    const std::string scrolled = OhmlingShotPath("classroom-browser-scrolled.png");
    ShootBrowser(top, 8, scrolled);

    for (const std::string& shot : {top, scrolled})
    {
        SCOPED_TRACE(shot);
        // Per row: its ink, its ink on the line under it, and how many other
        // rows it does not differ from.
        const std::string measured = MeasureBrowser(
            shot, "print(' '.join('%d %d %d' % (inked(r), line(Y0 + 15 * r + 14), sum(1 for o in range(9) if o != r "
                  "and differ(r, o) < 12)) for r in range(9)))\n");
        const std::vector<int> n = Numbers(measured);
        ASSERT_EQ(n.size(), 27u) << measured;
        for (int r = 0; r < 9; ++r)
        {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_GT(n[3 * r], 20) << "the row shows no name";
            EXPECT_EQ(n[3 * r + 1], 0) << "letters run into the next row";
            EXPECT_EQ(n[3 * r + 2], 0) << "the row looks like another row";
        }
    }
}

// "#" shows as itself: nothing spills into the rows under the two names,
// and each row's text reaches past the part before its first "#".
TEST_F(OhmlingClassroomOnX, AHashInANameShowsInItsRow)
{
    SaveProject("Obwód #1");
    SaveProject("klasa#3#b");
    const std::string shot = OhmlingShotPath("classroom-hash.png");
    ShootBrowser(shot);
    const std::string measured = MeasureBrowser(shot, "print(inked(2), inked(3), right(0), right(1))\n");
    const std::vector<int> n = Numbers(measured);
    ASSERT_EQ(n.size(), 4u) << measured;
    EXPECT_EQ(n[0] + n[1], 0) << "a name runs on into the rows below (" << shot << ")";
    EXPECT_GE(std::min(n[2], n[3]), 60) << "a name ends at its \"#\" (" << shot << ")";
}

// The first row's accents stand on the dark list field, white on dark.
TEST_F(OhmlingClassroomOnX, TheFirstRowsAccentsShowOnTheListField)
{
    SaveProject("żżż");
    SaveProject("ślepy");
    const std::string shot = OhmlingShotPath("classroom-accents.png");
    ShootBrowser(shot);
    const std::string measured = MeasureBrowser(
        shot, "top = [im.getpixel((x, y)) for y in range(Y0, Y0 + 4) for x in range(X0, 45)]\n"
              "print(sum(1 for p in top if ink(p)), sum(1 for p in top if dark(p)))\n");
    const std::vector<int> n = Numbers(measured);
    ASSERT_EQ(n.size(), 2u) << measured;
    EXPECT_GT(n[0], 2) << "no accent over the first row (" << shot << ")";
    EXPECT_GT(n[1], 20) << "the first row's accents are not on the dark field (" << shot << ")";
}

// Press, move and release in one xdotool command: the part goes on the cell
// pressed; a flick that starts on a part button picks that part and places
// nothing.
TEST_F(OhmlingClassroomOnX, APressMovedAndReleasedInOneInstantActsWhereItWasMade)
{
    struct SSwipe
    {
        int fromCol, fromRow, toCol, toRow;
    };
    const SSwipe swipes[] = {{4, 3, 6, 9}, {8, 5, 2, 5}, {12, 7, 12, 12}};
    SSession s;
    s.answers = {{EAnswer::Ok, ""}, {EAnswer::Yes, ""}, {EAnswer::Type, "Ruch"}};
    s.drive = "press 50 380; press 620 80; press 15 45\n";
    auto cell = [](int col, int row) { return std::to_string(32 * col + 16) + " " + std::to_string(32 * row + 16); };
    for (const SSwipe& w : swipes)
        s.drive += "after pressed 1 xdotool mousemove --window $g " + cell(w.fromCol, w.fromRow) +
                   " mousedown 1 mousemove --window $g " + cell(w.toCol, w.toRow) + " mouseup 1\n";
    // From the bulb button onto cell (15, 2), then an ordinary press on (15, 10).
    s.drive += "after pressed 1 xdotool mousemove --window $g 79 141 mousedown 1 mousemove --window $g " + cell(15, 2) +
               " mouseup 1\npress " + cell(15, 10) + "\nsteps 15\n";
    ASSERT_EQ(Play(s), 0);
    ASSERT_EQ(s.dialogs.size(), 3u);

    ASSERT_EQ(ProjectNames(), std::set<std::string>{"Ruch.ohl"});
    const std::string text = Project("Ruch.ohl");
    std::set<std::string> sections;
    const std::regex section(R"(\[(obj-?\d+_-?\d+)\]\r\nnazwa=(\w+))");
    for (std::sregex_iterator it(text.begin(), text.end(), section), end; it != end; ++it)
        sections.insert((*it)[1].str() + "=" + (*it)[2].str());
    EXPECT_EQ(sections, (std::set<std::string>{"obj4_3=o_PGora", "obj8_5=o_PGora", "obj12_7=o_PGora",
                                               "obj15_10=o_Zarowka"}))
        << text;
}

// Two pupils, one after the other, each taking the name offered: two projects.
TEST_F(OhmlingClassroomOnX, TheNameOfferedAtStartIsNotAnotherPupilsProject)
{
    std::set<std::string> offered;  // what the prompt's field held
    for (int pupil = 0; pupil < 2; ++pupil)
    {
        SCOPED_TRACE(pupil);
        SSession s;
        s.answers = {{EAnswer::Ok, ""}, {EAnswer::Yes, ""}, {EAnswer::Ok, ""}};
        s.drive = "press 50 380; press 620 80; press 15 45; press " + std::to_string(32 * (3 + pupil) + 16) +
                  " 80\nsteps 15\n";
        ASSERT_EQ(Play(s), 0);
        ASSERT_EQ(s.dialogs.size(), 3u);
        offered.insert(s.dialogs[2]);
    }
    EXPECT_EQ(offered.size(), 2u) << "the same name offered to both";
    const std::set<std::string> names = ProjectNames();
    ASSERT_EQ(names.size(), 2u) << "both pupils' parts went into one project";
    for (const std::string& n : names)
        EXPECT_EQ(n.rfind("projekt", 0), 0u) << n;
}

struct SExistingCase
{
    const char* what;
    std::vector<SAnswer> answers;
    std::string written;  // the project file the new part goes into
};

// A name a project already has: the child is asked, in Polish, whether to
// continue that project; Yes continues it, No asks for another name.
TEST_F(OhmlingClassroomOnX, ANewProjectUnderAnExistingNameAsksWhetherToContinueIt)
{
    const std::string question =
        "Projekt o nazwie „Lampka” już istnieje. Czy chcesz go kontynuować? Wybierz Nie, aby podać inną nazwę.";
    const SExistingCase cases[] = {
        {"yes continues it",
         {{EAnswer::Ok, ""}, {EAnswer::Yes, ""}, {EAnswer::Type, "Lampka"}, {EAnswer::Yes, ""}},
         "Lampka.ohl"},
        {"no asks for another name",
         {{EAnswer::Ok, ""}, {EAnswer::Yes, ""}, {EAnswer::Type, "Lampka"}, {EAnswer::No, ""},
          {EAnswer::Type, "Lampka2"}},
         "Lampka2.ohl"},
    };
    for (const SExistingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Projects());
        SaveProject("Lampka");
        SSession s;
        s.answers = c.answers;
        s.drive = "press 50 380; press 620 80; press 15 45; press 112 112\nsteps 15\n";
        ASSERT_EQ(Play(s), 0);
        ASSERT_EQ(s.dialogs.size(), c.answers.size());
        EXPECT_EQ(s.dialogs[3], question);
        if (c.answers.size() > 4)
            EXPECT_EQ(s.dialogs[4], "Lampka");  // the prompt again, offering the name typed
        const std::string text = Project(c.written);
        EXPECT_NE(text.find("[obj3_3]\r\nnazwa=o_PGora\r\n"), std::string::npos) << c.written << ":\n" << text;
        if (c.written != "Lampka.ohl")
            EXPECT_EQ(Project("Lampka.ohl"), "[obj1_1]\r\nnazwa=o_PGora\r\n");
    }
}

// A name refused for its "/" comes back as typed, "#" and all: mended in
// the prompt, it names the project's file.
TEST_F(OhmlingClassroomOnX, ARefusedNameIsOfferedAgainAsTyped)
{
    SSession s;
    s.answers = {{EAnswer::Ok, ""},
                 {EAnswer::Yes, ""},
                 {EAnswer::Type, "klasa#3/b"},
                 {EAnswer::Ok, ""},
                 {EAnswer::Edit, "key End BackSpace BackSpace type b", "klasa#3b"}};
    s.drive = "press 50 380; press 620 80; press 15 45; press 112 112\nsteps 15\n";
    ASSERT_EQ(Play(s), 0);
    ASSERT_EQ(s.dialogs.size(), 5u);
    EXPECT_EQ(s.dialogs[3], "Nazwa projektu nie może zawierać znaku /. Wpisz inną nazwę.");
    EXPECT_EQ(s.dialogs[4], "klasa#3/b");  // the prompt's field, as typed
    EXPECT_EQ(ProjectNames(), std::set<std::string>{"klasa#3b.ohl"});
}
}  // namespace
