// The ribbon builds' texts as their modules carry them, and their callbacks reached by name and
// called through the dispatch interface, in the test's own process.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <expat.h>

#include "office/addin/AddinBuild.h"
#include "office/addin/ribbon/RibbonBuild.h"
#include "office/automation/Extensibility.h"
#include "office/automation/Ribbon.h"
#include "platform/com/ClassLayer.h"
#include "tests/office/addin/OfficeHostFixture.h"
#include "tests/support/Environment.h"

using namespace ZelkTest;
using namespace Zelk::Office;
using Zelk::Com::ComPtr;

namespace {

// The elements of an XML text, one line each: depth (by indentation), name, attributes sorted.
std::vector<std::string> Tree(const std::string& xml)
{
    // Expat hands its callbacks one untyped pointer, so the lines and the current depth travel
    // together in this struct.
    struct State
    {
        std::vector<std::string> lines;
        int depth = 0;
    } state;
    // The unique_ptr frees the parser on the failing return as well. The encoding given here takes
    // precedence over one named in the XML declaration, which matters because Utf8 has already
    // converted the UTF-16 text.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                         XML_ParserFree);
    XML_SetUserData(parser.get(), &state);
    // Expat takes plain function pointers, so both lambdas must stay without captures and reach
    // the state through the user data. Only elements have handlers; character data and comments
    // leave no line.
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const char* name, const char** attributes) {
            auto& s = *static_cast<State*>(data);
            // The map orders attributes by name, so two texts that differ only in attribute order
            // give the same lines.
            std::map<std::string, std::string> sorted;
            // Expat passes names and values alternately and ends the array with a null name, hence
            // the step of two.
            for (size_t index = 0; attributes[index]; index += 2)
                sorted[attributes[index]] = attributes[index + 1];
            std::string line = std::string(static_cast<size_t>(s.depth), ' ') + name;
            for (const auto& [attribute, value] : sorted)
                line += " " + attribute + "=" + value;
            s.lines.push_back(line);
            // Raised after the line is stored, so an element is indented by the number of its
            // ancestors: customUI by 0 spaces, ribbon by 1, tabs by 2. The end handler takes the
            // step back.
            ++s.depth;
        },
        [](void* data, const char*) { --static_cast<State*>(data)->depth; });
    // The final 1 marks the whole text as given, so an element left open is an error too. A
    // failure yields a single line that no expected list contains, and the comparison prints it.
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_OK)
        return {"(not XML)"};
    return state.lines;
}

// Lines must match Tree's output exactly: one space per level and attributes in name order. The
// parser does no namespace processing, so xmlns appears as an ordinary attribute. Literals without
// a comma between them join into one line, as with the Convert and Mail button.
const std::vector<std::string> kMainText = {
    "customUI xmlns=http://schemas.microsoft.com/office/2006/01/customui",
    " ribbon startFromScratch=false",
    "  tabs",
    "   tab id=PDFTAB_Tavrel label=Zelk PDF",
    "    group id=PDF_Tavrel_CONV label=Convert To PDF",
    "     button getImage=GetImage id=PDFBUTTON_DOC2PDF label=Convert onAction=Convert size=large",
    "     button getImage=GetConvAndMailImage id=PDFBUTTON_CONV_MAIL label=Convert and Mail "
    "onAction=ConvertAndMail "
    "size=large",
    "    group id=PDF_Tavrel_SETTINGS label=Settings",
    "     checkBox getPressed=IsDefaultOutputPath id=PDFCHECKBOX_FILENAME label=Prompt to pdf file name "
    "onAction=CheckFileName",
    "     checkBox getPressed=IsShowAfterCBPressed id=PDFCHECKBOX_SHOWPDF label=Show pdf after conversion "
    "onAction=CheckShowPdf",
    "     checkBox getEnabled=IsAttachFileCBEnabled id=PDFCHECKBOX_ATTACH label=Attach source file to pdf "
    "onAction=CheckAttachFile",
    " officeMenu",
    "  menu idMso=FileSaveAsMenu",
    "   button description=Save current document as a PDF file. getEnabled=GetEnabled getImage=GetMenuImage "
    "id=PDFMENU_SAVEAS insertBeforeMso=FileSaveAsOtherFormats label=PDF Document onAction=Convert",
};

// The other editions: their own tab and group names, no getPressed on the first two boxes.
std::vector<std::string> Edition(const std::string& edition)
{
    std::vector<std::string> lines;
    // Each line is taken by copy, because the edits below must leave kMainText as it is for the
    // main text's own comparison.
    for (std::string line : kMainText) {
        // For Kervo, "id=PDFTAB_Tavrel label=Zelk PDF" becomes "id=PDFTAB_Kervo label=PDF Kervo",
        // and "PDF_Tavrel_CONV" becomes "PDF_Kervo_CONV". The getPressed patterns include their
        // trailing space, so removing them leaves a single space between the element name and id.
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"id=PDFTAB_Tavrel label=Zelk PDF", "id=PDFTAB_" + edition + " label=PDF " + edition},
                 {"PDF_Tavrel_", "PDF_" + edition + "_"},
                 {"getPressed=IsDefaultOutputPath ", ""},
                 {"getPressed=IsShowAfterCBPressed ", ""}}) {
            // Replaces the first match only, which is enough because no pattern occurs twice in a
            // line of kMainText. A line without the pattern passes unchanged.
            if (const size_t at = line.find(from); at != std::string::npos)
                line.replace(at, from.size(), to);
        }
        lines.push_back(line);
    }
    return lines;
}

// Joins byte pairs, low byte first, into UTF-16 units and converts those. The caller must have cut
// off the byte-order mark.
std::string Utf8(const std::string& utf16le)
{
    std::u16string text;
    // Testing at + 1 copes with an empty input and ignores an odd last byte. The casts to uint8_t
    // keep a byte of 0x80 or more from being sign-extended into the upper half: 3C 00 gives
    // 0x003C, "<".
    for (size_t at = 0; at + 1 < utf16le.size(); at += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(utf16le[at]) |
                                             static_cast<uint8_t>(utf16le[at + 1]) << 8));
    return Zelk::Platform::WideToAnsi(text);
}

// A Connect object of the module, made through its own factory.
ComPtr<IUnknown> MakeConnect(const std::string& module, const Zelk::Com::CLSID& clsid)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps one module's exports from resolving another's. The handle is left open, since the
    // returned object's code must stay loaded while the object is in use.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {};
    const auto entry =
        reinterpret_cast<Zelk::Com::DllGetClassObjectFunction>(::dlsym(handle, "DllGetClassObject"));
    ComPtr<Zelk::Com::IClassFactory> factory;
    ComPtr<IUnknown> object;
    // If the export is missing or refuses the class, the object stays empty, so callers check the
    // pointer before they use it.
    if (entry && Zelk::Com::SUCCEEDED(entry(clsid, Zelk::Com::IID_IClassFactory, factory.PutVoid())))
        factory->CreateInstance(nullptr, Zelk::Com::IID_IUnknown, object.PutVoid());
    return object;
}

// The modules are loaded into this process, so the folders they use are redirected through its own
// environment. The base class is constructed first, which is why scratch can be used in these
// initialisers.
class RibbonTest : public OfficeHostTest
{
protected:
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (scratch / "run").c_str()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").c_str()};
    ScopedEnvironment state{"XDG_STATE_HOME", (scratch / "state").c_str()};
};

} // namespace

// Works in two steps for each build with a ribbon: the resource files are compared with the
// expected element trees, then the loaded module's answer is compared byte for byte with the main
// file. The second step therefore rests on the first.
TEST_F(RibbonTest, EachModuleCarriesItsThreeTextsAndGivesTheMainOne)
{
    for (const Zelk::Addin::AddinBuild& build : Zelk::Addin::AddinBuilds()) {
        // A null result marks a build without a ribbon, which has no texts to compare.
        const Zelk::Addin::RibbonBuild* ribbon = Zelk::Addin::RibbonBuildOf(build);
        if (!ribbon)
            continue;
        const std::string deliverable = Zelk::Platform::WideToAnsi(build.deliverable);
        const fs::path folder = fs::path(AddinResourceFolder()) / deliverable / "XML";
        for (const auto& [id, expected] :
             {std::pair{ribbon->mainText, kMainText}, std::pair{ribbon->kervoText, Edition("Kervo")},
              std::pair{ribbon->dalmiskText, Edition("Dalmisk")}}) {
            const std::string bytes = ReadFile(folder / (std::to_string(id) + ".xml"));
            // This has to stop the test, because substr(2) below throws on a text shorter than two
            // bytes.
            ASSERT_GE(bytes.size(), 2u) << deliverable << " " << id;
            // FF FE is the byte-order mark of little-endian UTF-16, the order in which Utf8 reads
            // the rest.
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << deliverable << " " << id;
            EXPECT_EQ(Tree(Utf8(bytes.substr(2))), expected) << deliverable << " " << id;
        }

        // GetCustomUI answers the main text whole, the byte-order mark first, for any ribbon.
        const ComPtr<IUnknown> connect = MakeConnect(AddinModule(deliverable), build.clsid);
        ASSERT_TRUE(connect) << deliverable;
        const ComPtr<IRibbonExtensibility> extensibility =
            connect.As<IRibbonExtensibility>(IID_IRibbonExtensibility);
        ASSERT_TRUE(extensibility) << deliverable;
        // A null output pointer must be answered with an error code, not written through.
        EXPECT_EQ(extensibility->GetCustomUI(u"Microsoft.Word.Document", nullptr), Zelk::Com::E_POINTER);
        const std::string main = ReadFile(folder / (std::to_string(ribbon->mainText) + ".xml"));
        // A Word id, an Outlook id and an empty one get the same text from every ribbon build,
        // whichever application it belongs to.
        for (const char16_t* id : {u"Microsoft.Word.Document", u"Microsoft.Outlook.Mail.Read", u""}) {
            std::u16string text;
            EXPECT_EQ(extensibility->GetCustomUI(id, &text), Zelk::Com::S_OK);
            std::string bytes;
            // Splits each unit low byte first, as the file stores it. The mark U+FEFF becomes FF
            // FE, so the comparison also covers the file's first two bytes.
            for (const char16_t unit : text)
                bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
            EXPECT_EQ(bytes, main) << deliverable;
        }
    }
}

// The numbers differ between builds, so a caller must ask for them by name: 2 is GetImage in the
// Word build but GetContent in the other three.
TEST_F(RibbonTest, CallbacksAreFoundByNameInEachBuildsOrder)
{
    struct Case
    {
        const char* deliverable;
        std::vector<int32_t> ids; // in the order of the names below
    };
    const char16_t* names[] = {u"Convert",
                               u"GetImage",
                               u"GetContent",
                               u"GetEnabled",
                               u"GetMenuImage",
                               u"CheckFileName",
                               u"CheckShowPdf",
                               u"CheckAttachFile",
                               u"GetConvAndMailImage",
                               u"ConvertAndMail",
                               u"IsAttachFileCBEnabled",
                               u"IsShowAfterCBPressed",
                               u"IsDefaultOutputPath"};
    // PowerPoint and Excel share one order, in which ConvertAndMail comes last as 13 and the three
    // Is... callbacks move up to 10, 11 and 12. Outlook keeps 10 to 13 as Word has them but
    // numbers GetImage, GetContent and GetEnabled 4, 2 and 3.
    const Case cases[] = {
        {"NorbecWordPlugIn2007", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"NorbecPowerPointPlugIn2007", {1, 4, 2, 3, 5, 6, 7, 8, 9, 13, 10, 11, 12}},
        {"NorbecExcelPlugIn2007", {1, 4, 2, 3, 5, 6, 7, 8, 9, 13, 10, 11, 12}},
        {"NorbecOutLookPlugIn2007", {1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        const Zelk::Addin::AddinBuild* build =
            Zelk::Addin::FindAddinBuild(Zelk::Platform::AnsiToWide(c.deliverable));
        ASSERT_TRUE(build);
        const ComPtr<IUnknown> connect = MakeConnect(AddinModule(c.deliverable), build->clsid);
        ASSERT_TRUE(connect) << c.deliverable;
        // The dispatch interface is the callbacks' interface of the build.
        const ComPtr<IDispatch> callbacks =
            connect.As<IDispatch>(Zelk::Addin::RibbonBuildOf(*build)->callbackInterface);
        ASSERT_TRUE(callbacks) << c.deliverable;
        std::vector<int32_t> ids(std::size(names));
        // All thirteen names go in one call, and each is resolved as a callback of its own.
        EXPECT_EQ(callbacks->GetIDsOfNames({}, names, static_cast<uint32_t>(std::size(names)), 0, ids.data()),
                  Zelk::Com::S_OK)
            << c.deliverable;
        EXPECT_EQ(ids, c.ids) << c.deliverable;
        // Outlook spells one of them in lower case; names compare without regard to case.
        const char16_t* other[] = {u"convert", u"getContent", u"Nothing"};
        int32_t otherIds[3] = {};
        // One unknown name makes the whole call fail, yet the known names still receive their
        // numbers and only the unknown one gets -1.
        EXPECT_EQ(callbacks->GetIDsOfNames({}, other, 3, 0, otherIds), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(otherIds[0], 1);
        // Index 2 is GetContent in the names above, so this expects 3 for Word and 2 for the
        // others.
        EXPECT_EQ(otherIds[1], c.ids[2]);
        EXPECT_EQ(otherIds[2], -1);
        // The callbacks are numbered 1 to 13, so 99 must be refused even with no parameters
        // passed.
        EXPECT_EQ(callbacks->Invoke(99, {}, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND);
    }
}

// Calls the callbacks by the Word build's numbers, which would reach other callbacks in another
// build. The settings are checked both by the values read back and by the requests the server
// received.
TEST_F(RibbonTest, TheCheckBoxesWriteAndReadTheSettingsAndTheIconsAreOptional)
{
    // The server must be up before a callback first needs the settings, because a settings client
    // whose creation failed is kept and not tried again.
    StartSettingsServer();
    const Zelk::Addin::AddinBuild& build = *Zelk::Addin::FindAddinBuild(u"NorbecWordPlugIn2007");
    const ComPtr<IUnknown> connect = MakeConnect(AddinModule("NorbecWordPlugIn2007"), build.clsid);
    ASSERT_TRUE(connect);
    const ComPtr<IDispatch> callbacks = connect.As<IDispatch>(Zelk::Com::IID_IDispatch);
    // Puts the control first and any further values after it. The result may be null for callbacks
    // that only take a value, such as CheckFileName.
    const auto call = [&](int32_t id, std::vector<Variant> more, Variant* result) {
        DispatchParameters parameters;
        parameters.arguments.push_back(Variant::Missing()); // the ribbon control, which no callback uses
        for (Variant& value : more)
            parameters.arguments.push_back(std::move(value));
        return callbacks->Invoke(id, {}, 0, DISPATCH_METHOD, &parameters, result, nullptr, nullptr);
    };
    // CheckFileName (6), then IsDefaultOutputPath (13) reads what it wrote.
    Variant pressed;
    // VARIANT_TRUE is -1, but the server is sent 1; reading turns the 1 back into -1.
    EXPECT_EQ(call(6, {Variant::Short(VARIANT_TRUE)}, nullptr), Zelk::Com::S_OK);
    EXPECT_EQ(call(13, {}, &pressed), Zelk::Com::S_OK);
    EXPECT_EQ(pressed.number, VARIANT_TRUE);
    // The second round with the opposite value shows that the answer follows the setting and is
    // not a constant.
    EXPECT_EQ(call(6, {Variant::Short(VARIANT_FALSE)}, nullptr), Zelk::Com::S_OK);
    EXPECT_EQ(call(13, {}, &pressed), Zelk::Com::S_OK);
    EXPECT_EQ(pressed.number, VARIANT_FALSE);
    // One request per call, in call order: reading the state asks the server again each time.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"PutChooseFile 1", "GetChooseFile", "PutChooseFile 0",
                                                    "GetChooseFile"}));
    Variant value;
    EXPECT_EQ(call(11, {}, &value), Zelk::Com::S_OK); // IsAttachFileCBEnabled
    EXPECT_EQ(value.number, VARIANT_FALSE);
    EXPECT_EQ(call(4, {}, &value), Zelk::Com::S_OK); // GetEnabled
    // This is 1, not VARIANT_TRUE, which would be -1.
    EXPECT_EQ(value.number, 1);
    EXPECT_EQ(call(3, {}, &value), Zelk::Com::S_OK); // GetContent
    // The kind is checked too, since an empty text alone would not tell a text result from no
    // result.
    EXPECT_EQ(value.kind, Variant::Kind::Text);
    EXPECT_TRUE(value.text.empty());
    Variant picture;
    EXPECT_EQ(call(2, {}, &picture), Zelk::Com::S_OK); // GetImage
    EXPECT_TRUE(picture.object.As<IPictureDisp>(IID_IPictureDisp));

    // A module without the Convert button's icon answers S_OK and no picture.
    const ComPtr<IUnknown> bare = MakeConnect(NoIconAddinPath(), build.clsid);
    ASSERT_TRUE(bare);
    const ComPtr<IDispatch> bareCallbacks = bare.As<IDispatch>(Zelk::Com::IID_IDispatch);
    DispatchParameters parameters{{Variant::Missing()}};
    Variant none;
    // Callback 2 is GetImage. Success with an Empty result is how a missing icon is reported.
    EXPECT_EQ(bareCallbacks->Invoke(2, {}, 0, DISPATCH_METHOD, &parameters, &none, nullptr, nullptr),
              Zelk::Com::S_OK);
    EXPECT_EQ(none.kind, Variant::Kind::Empty);
    // Callback 9 is GetConvAndMailImage, whose icon this module does have, so one missing icon
    // does not affect the other.
    EXPECT_EQ(bareCallbacks->Invoke(9, {}, 0, DISPATCH_METHOD, &parameters, &none, nullptr, nullptr),
              Zelk::Com::S_OK);
    EXPECT_TRUE(none.object.As<IPictureDisp>(IID_IPictureDisp));
}
