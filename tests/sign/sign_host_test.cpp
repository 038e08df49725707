// Commands 7 and 8 in the host program with the built module: a signature is
// placed, authorised, saved, and read again from the saved drawing.
#include "sign_support.h"

#include "sign/sign_library.h"
#include "sign/sign_entity.h"
#include "sign/sign_number.h"
#include "sign/sign_services.h"

#include "cad/document.h"
#include "cad/host.h"
#include "cad/symbol_tables.h"
#include "os/codepage.h"

#include "support/host_run.h"
#include "support/run_command.h"

#include <filesystem>

namespace {

// Runs the host program with the built module against a signature library that SetUp writes into
// the sandbox data folder. It then checks the session log, audits the saved drawing with ezdxf,
// and reopens that drawing in-process to read the placed signature's fields. SetUp must run first.
// It loads a key only long enough for Save to store a code, then points the key at a path that
// does not exist and deletes the key folder, so the host session starts without that key. The
// drawing is read back after the host is reset and the sign classes are registered.
class SignHostCommands : public testsupport::HostRunTest {
protected:
    void SetUp() override {
        HostRunTest::SetUp();
        // A failed base setup leaves no sandbox to write into, so the rest is skipped.
        if (HasFatalFailure()) return;
        // The data folder's library: one signer with a code and an outline
        // 100 wide and 20 high, written with the key of the build.
        std::filesystem::create_directories(dir_ + "/sandbox/C/Users/user/AppData/Roaming/Korvix");
        // The Windows paths below map under this sandbox root. The os::reset at the end of SetUp
        // undoes the mapping before the host runs.
        ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
        const std::wstring keyFolder = L"C:\\KeyOfTheBuild";
        os::createFolders(keyFolder);
        os::writeFile(keyFolder + L"\\Korvix.key", signtest::buildKey());
        // A key is needed for Save to write a library holding a code. Loading a path that does not
        // exist afterwards, then deleting the folder, leaves no key behind.
        Sign_LoadKey(keyFolder + L"\\Korvix.key", false);
        Sign_Library sign;
        auto e = std::make_unique<KX_Sign>();
        e->SignerNumber = 3;
        e->Name = L"Zhang";
        e->Code = 1234;
        e->Width = 100;
        e->Height = 20;
        auto shape = std::make_unique<MyShape>();
        // Five points closing on the first form a 100 by 20 rectangle centred on the origin, which
        // matches Width and Height.
        shape->X = {-50, 50, 50, -50, -50};
        shape->Y = {-10, -10, 10, 10, -10};
        e->Shapes.push_back(std::move(shape));
        sign.Entries.push_back(std::move(e));
        EXPECT_TRUE(sign.Save(L"C:\\Users\\user\\AppData\\Roaming\\Korvix\\Sign.kxlib1"));
        Sign_LoadKey(L"C:\\none", false);
        os::deleteFolder(keyFolder, true);
        os::reset();
    }
    static bool has(const std::string& log, const std::string& what) {
        return log.find(what) != std::string::npos;
    }
};

TEST_F(SignHostCommands, ASignatureIsPlacedAuthorisedSavedAndReadBack) {
    const std::string load = " --load 'B:\\KX_RodozAzad2025.arx'";
    // The second script runs command 7 from 0,0, moves the cursor, presses Tab and gives the
    // opposite corner 40,200, then runs command 8. The third script answers the choice and fills
    // dialogs 817 and 701 with code 1234 and 30 days.
    std::string log = runScripts(load + " --save 'C:\\out\\signed.dxf'",
                                 "KX_RodozAzad_7\n0,0\n@move 10,10\n@key tab\n40,200\nKX_RodozAzad_8\n",
                                 "choose 0\n"
                                 "dialog 817\ncell 1164 0 3\ndump\nclick 1\nend\n"
                                 "dialog 701\ntext 264 \"1234\"\ntext 265 \"30\"\nclick 1\nend\n");
    // inOrder requires both commands and both dialogs to appear in the log in this sequence.
    EXPECT_TRUE(inOrder(log, {"Command: KX_RodozAzad_7", "Command: KX_RodozAzad_8", "dialog 817 \"签名授权\"",
                              "dialog 701 \"签名授权\""}));
    EXPECT_TRUE(has(log, "选择第一点:0,0")) << log;
    EXPECT_TRUE(has(log, "30 天")) << log;
    EXPECT_TRUE(has(log, "已授权")) << log;
    EXPECT_FALSE(has(log, "not told")) << log;

    const std::string saved = dir_ + "/sandbox/C/out/signed.dxf";
    ASSERT_TRUE(std::filesystem::exists(saved)) << log;
    // Python with ezdxf audits the saved file outside the host and counts model-space entities of
    // the sign class. Merging stderr puts any Python error into the checked output.
    const std::string audit = runCommand("/usr/bin/python3 -c \"import sys, ezdxf\n"
                                         "doc = ezdxf.readfile(sys.argv[1])\n"
                                         "a = doc.audit()\n"
                                         "print('errors', len(a.errors))\n"
                                         "print('signs', sum(1 for e in doc.modelspace() "
                                         "if e.dxftype().upper() == 'KX_SIGN_CLASS'))\" " +
                                         saved + " 2>&1");
    EXPECT_TRUE(has(audit, "errors 0")) << audit;
    EXPECT_TRUE(has(audit, "signs 1")) << audit;

    // Read again with the classes registered, the signature keeps its fields.
    // (The host program opens a drawing named on its command line before it
    // loads modules, so this reading is done here.)
    ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
    cad::resetHost();
    // Registering the classes before opening lets the entities read from the file come back as
    // KX_Sign_Class, so the cast in the loop can succeed.
    Sign_TheProvider().RegisterClasses();
    cad::Document* doc = nullptr;
    std::wstring message;
    ASSERT_EQ(cad::docManager().openDocument(L"C:\\out\\signed.dxf", doc, &message), cad::Status::ok)
        << os::toUtf8(message);
    int found = 0;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(doc->database()->modelSpaceId(), cad::OpenMode::forRead);
        ASSERT_TRUE(ms);
        for (cad::ObjectId id : ms->entityIds()) {
            cad::ObjectPtr<KX_Sign_Class> s(id, cad::OpenMode::forRead);
            // Opening as KX_Sign_Class gives a null pointer for entities of other classes, which
            // are skipped.
            if (!s) continue;
            ++found;
            EXPECT_EQ(s->SignerNumber, 3);
            EXPECT_EQ(s->Name, L"Zhang");
            EXPECT_EQ(s->Code, 1234);
            // The 30 days count inclusively, so the end date lies 29 days after the start.
            EXPECT_EQ(Sign_AddDays(s->StartDate, 29), s->EndDate);
            EXPECT_EQ(s->layer(), L"KX_Sign");
            // One loop of five vertices: the closed outline written by SetUp.
            EXPECT_EQ(s->LoopSizes, std::vector<int>{5});
            cad::Extents3d ext;
            s->getGeomExtents(ext);
            // Tab turned it a quarter turn: it fills the rectangle.
            EXPECT_EQ(ext.minPoint(), cad::Point3d(0, 0, 0));
            EXPECT_EQ(ext.maxPoint(), cad::Point3d(40, 200, 0));
        }
    }
    EXPECT_EQ(found, 1);
    // Host state and sandbox root are reset so later tests do not inherit them.
    cad::resetHost();
    os::reset();
}

} // namespace
