// The app, document and util objects in a real document context: their member lists, the message
// box and sound through a recording UI, the document's information, pages, view and services, and
// util's formatting as scripts call it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

#include "app/shell/core/ModulePath.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_File_Info.h"
#include "tests/app/interactive/scripting/RecordingScriptUi.h"
#include "tests/app/interactive/scripting/ScriptEval.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using Zelk::App::AlertAnswer;
using Zelk::App::AlertButtons;
using Zelk::App::AlertIcon;

namespace {

// The order of these names does not matter, because both the script's list and this one are sorted
// before they are compared. The number of names does: the test expects exactly 26 own properties
// on app, so a name added or dropped here must go with a change of that number.
const char* const kAppProperties =
    "activeDocs calculate constants focusRect formsVersion fromTrondals fs fullscreen language media "
    "monitors "
    "numPlugIns openInPlace platform plugIns printColorProfiles printerNames runtimeHighlight "
    "runtimeHighlightColor thermometer toolbar toolbarHorizontal toolbarVertical viewerType viewerVariation "
    "viewerVersion";
// Unlike the property lists, this one is compared unsorted, so the names must stand in the order
// in which the methods are installed. Moving a method in its table without moving it here fails
// the test.
const char* const kAppMethods =
    "addMenuItem addSubMenu addToolButton alert beep beginPriv browseForDoc clearInterval clearTimeOut "
    "endPriv "
    "execDialog execMenuItem getNthPlugInName getPath getString goBack goForward hideMenuItem "
    "hideToolbarButton "
    "launchURL listMenuItems listToolbarButtons mailGetAddrs mailMsg newDoc newFDF popUpMenu popUpMenuEx "
    "removeToolButton response setInterval setTimeOut trustedFunction trustPropagatorFunction";
// Compared sorted, as the app properties are, but without a count. The stub test also walks this
// list, so a property that gains a real implementation must join that test's skip list.
const char* const kDocProperties =
    "alternatePresentations author baseURL bookmarkRoot calculate creationDate creator dataObjects delay "
    "dirty disclosed docID documentFileName dynamicXFAForm external filesize hidden hostContainer icons info "
    "innerAppWindowRect innerDocWindowRect isModal keywords layout media metadata modDate mouseX mouseY "
    "noautocomplete nocache numFields numPages numTemplates path outerAppWindowRect outerDocWindowRect "
    "pageNum pageWindowRect permStatusReady producer requiresFullSave securityHandler selectedAnnots sounds "
    "spellDictionaryOrder spellLanguageOrder subject templates title URL viewState xfa XFAForeground zoom "
    "zoomType";
// Order counts here as well. The stub test calls the methods listed here apart from the few it
// skips, so a new name is either a stub that returns undefined or needs an entry in that skip
// list.
const char* const kDocMethods =
    "addAnnot addField addIcon addLink addRecipientListCryptFilter addRequirement addScript addThumbnails "
    "addWatermarkFromFile addWatermarkFromText addWeblinks bringToFront calculateNow closeDoc "
    "colorConvertPage createTemplate deletePages deleteSound embedDocAsDataObject embedOutputIntent "
    "encryptForRecipients encryptUsingPolicy exportAsFDF exportAsFDFStr exportAsText exportAsXFDF "
    "exportAsXFDFStr exportDataObject exportXFAData extractPages flattenPages getAnnot getAnnot3D getAnnots "
    "getAnnots3D getColorConvertAction getDataObject getDataObjectContents getField getIcon getLegalWarnings "
    "getLinks getNthFieldName getNthTemplate getOCGs getOCGOrder getPageBox getPageLabel getPageNthWord "
    "getPageNthWordQuads getPageNumWords getPageRotation getPageTransition getPrintParams getSound "
    "getTemplate getURL gotoNameDest importAnFDF importAnXFDF importDataObject importIcon importSound "
    "importTextData importXFAData insertPages mailDoc mailForm movePage newPage openDataObject print "
    "removeDataObject removeField removeIcon removeLinks removeRequirements removeScript removeTemplate "
    "removeThumbnails removeWeblinks replacePages resetForm saveAs scroll selectPageNthWord setAction "
    "setDataObjectContents setOCGOrder setPageAction setPageBoxes setPageLabels setPageRotations "
    "setPageTabOrder setPageTransitions spawnPageFromTemplate submitForm syncAnnotScan";
const char* const kUtilMethods = "crackURL iconStreamFromIcon printd printf printx scand spansToXML "
                                 "streamFromString stringFromStream xmlToSpans";

// The script's list of names as one text, apart by spaces.
std::string Words(const std::string& text)
{
    // Splitting on white space and joining again with one space means that the places where the
    // literals above are broken do not affect the comparison.
    std::istringstream in(text);
    std::string word;
    std::string joined;
    while (in >> word)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The names sorted as a script's sort does (by UTF-16 units), apart by spaces.
std::string Sorted(const char* names)
{
    std::istringstream in(names);
    std::vector<std::string> words{std::istream_iterator<std::string>(in),
                                   std::istream_iterator<std::string>()};
    // std::sort compares bytes, which for these ASCII names gives the same order as a script's
    // sort: capitals come before small letters, so URL and XFAForeground precede
    // alternatePresentations.
    std::sort(words.begin(), words.end());
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// A script expression: the names as an array literal.
std::string ArrayOf(const char* names)
{
    std::istringstream in(names);
    std::string word;
    // The opening bracket is already one character, so a size above 1 means that a name has been
    // written and a comma is due: "a b" becomes ["a","b"]. The names are not escaped and must hold
    // no quote or backslash.
    std::string array = "[";
    while (in >> word)
        array += (array.size() > 1 ? ",\"" : "\"") + word + "\"";
    return array + "]";
}

// Installs the recording UI for the test's lifetime.
class UiScope
{
public:
    // The host gets the address of the ui member, which is already constructed when this body
    // runs. The destructor takes the pointer away again before ui is destroyed, so the host is not
    // left pointing at a dead recorder when the next test starts.
    UiScope() { ScriptHostForTests().SetScriptUi(&ui); }
    ~UiScope() { ScriptHostForTests().SetScriptUi(nullptr); }
    RecordingScriptUi ui;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own freshly
// opened document and changes to the author, the page or the zoom do not carry over. Within one
// test the document stays the same, and script state and view state last from one Run to the next.
class AppDocUtil : public ::testing::Test
{
protected:
    // The "pages" file has three pages, titled Three with the subject Plans; the expected values
    // in the tests below rest on that.
    AppDocUtil() : document(ScriptHostForTests(), FormPath("pages")) {}
    std::string Run(const std::string& script) { return Eval(document, script); }

    ScriptedDocument document;
};

} // namespace

TEST_F(AppDocUtil, MembersAreInstalledInOrder)
{
    // The accessors of the table, all of them and no others of the class (the global object also
    // holds the built-ins; V8 lists accessors in an order of its own), and the methods, in order,
    // of the prototype that holds the first one.
    const std::string ownInOrder = "(function (o, names) { var own = Object.getOwnPropertyNames(o); "
                                   "return own.filter(function (n) { return names.indexOf(n) >= 0; })"
                                   ".sort().join(' ') + ' / ' + own.length; })";
    // Walks up from the object to the first one in its prototype chain that itself owns the given
    // method, then lists that object's own names without constructor. The method passed in serves
    // just to find the right prototype; a name that is nowhere in the chain makes the script throw
    // at the end of the chain.
    const std::string methodsOf = "(function (o, first) { while (o && !Object.getOwnPropertyNames(o)"
                                  ".includes(first)) o = Object.getPrototypeOf(o); return Object."
                                  "getOwnPropertyNames(o).filter(function (n) { return n != 'constructor'; })"
                                  ".join(' '); })";
    // The part after the slash is the number of own properties, stubs included. It catches an
    // extra accessor that the filter by name would hide.
    EXPECT_EQ(Run(ownInOrder + "(app, " + ArrayOf(kAppProperties) + ")"), Sorted(kAppProperties) + " / 26");
    EXPECT_EQ(Run(methodsOf + "(app, 'alert')"), Words(kAppMethods));
    // Here this is the global object, whose own properties include the language's built-ins, so
    // the count is cut off and just the names are compared.
    const std::string docProperties = Run(ownInOrder + "(this, " + ArrayOf(kDocProperties) + ")");
    EXPECT_EQ(docProperties.substr(0, docProperties.find(" / ")), Sorted(kDocProperties));
    EXPECT_EQ(Run(methodsOf + "(this, 'getField')"), Words(kDocMethods));
    EXPECT_EQ(Run(methodsOf + "(util, 'printf')"), Words(kUtilMethods));
    // join turns the version into text, so the typeof entry is what shows that it is a number and
    // not the string "12".
    EXPECT_EQ(
        Run("[app.viewerType, app.viewerVariation, app.viewerVersion, typeof app.viewerVersion].join()"),
        "Exchange-Pro,Full,12,number");
}

TEST_F(AppDocUtil, StubsReadUndefinedKeepNothingAndDoNothing)
{
    // Installed so that a stub that shows a message or postpones work would leave a trace for the
    // checks at the end.
    UiScope scope;
    // These properties have real behaviour and are left out of the stub check; assigning 5 to
    // pageNum or title, for example, would not read back as undefined.
    const std::string implementedDoc =
        "author creationDate creator documentFileName filesize numFields numPages pageNum "
        "subject title zoom";
    const std::string implementedApp = "viewerType viewerVariation viewerVersion";
    // Assigns 5 to each name that is not skipped and returns the names that misbehave: those whose
    // assignment throws and those that read as something other than undefined afterwards. An empty
    // result is therefore the pass, and a failure names the culprits.
    const std::string allStubs =
        "(function (o, names, skip) { return names.filter(function (n) { return skip.indexOf(n) < 0; })"
        ".filter(function (n) { try { o[n] = 5; } catch (e) { return true; } return o[n] !== undefined; })"
        ".join(' '); })";
    EXPECT_EQ(
        Run(allStubs + "(this, " + ArrayOf(kDocProperties) + ", " + ArrayOf(implementedDoc.c_str()) + ")"),
        "");
    EXPECT_EQ(
        Run(allStubs + "(app, " + ArrayOf(kAppProperties) + ", " + ArrayOf(implementedApp.c_str()) + ")"),
        "");
    // Same scheme for methods: each is called with a text and two numbers, and the names that
    // return anything but undefined come back. An exception is not caught here, so a stub must
    // also accept these arguments without throwing.
    const std::string callAll = "(function (o, names, skip) { return names.filter(function (n) { return "
                                "skip.indexOf(n) < 0; }).filter(function (n) { return o[n]('http://x', 1, 2) "
                                "!== undefined; }).join(' '); })";
    // The skipped methods do real work or return a value. closeDoc, print, mailDoc and mailForm
    // reach the document's services, for example, which would upset the checks at the end of this
    // test.
    EXPECT_EQ(Run(callAll + "(this, " + ArrayOf(kDocMethods) +
                  ", ['closeDoc','getField','getNthFieldName','mailDoc','mailForm','newPage','print'])"),
              "");
    EXPECT_EQ(Run(callAll + "(app, " + ArrayOf(kAppMethods) + ", ['alert','beep','getString'])"), "");
    EXPECT_EQ(Run(callAll + "(util, " + ArrayOf(kUtilMethods) + ", ['printd','printf','printx','scand'])"),
              "");
    // Methods such as deletePages and insertPages have been called by now, so an unchanged page
    // count shows that they did nothing to the document.
    EXPECT_EQ(Run("numPages"), "3");
    EXPECT_TRUE(document.FakeDocument().calls.empty());
    EXPECT_TRUE(scope.ui.alerts.empty());
    EXPECT_TRUE(scope.ui.later.empty());
}

TEST_F(AppDocUtil, AlertShowsItsMessageBoxAndAnswersTheButton)
{
    UiScope scope;
    RecordingScriptUi& ui = scope.ui;
    struct Case
    {
        std::string call;
        AlertAnswer answer;
        std::u16string message;
        AlertIcon icon;
        AlertButtons buttons;
        std::u16string caption;
        std::string result;
    };
    // The rows fix how arguments and answers are numbered. Icons 1, 2 and 3 are warning, question
    // and information, and 0 or an unknown 7 gives none. Buttons 1, 2 and 3 are OkCancel, YesNo
    // and YesNoCancel, and an unknown 9 falls back to Ok. The script gets 1 for Ok, 2 for Cancel,
    // 3 for No, 4 for Yes and undefined when there is no answer. The caption keeps its prefix even
    // without a title.
    const Case cases[] = {
        {"app.alert('Hi')", AlertAnswer::Ok, u"Hi", AlertIcon::None, AlertButtons::Ok, u"JavaScript - ", "1"},
        {"app.alert('Q', 2, 2, 'T')", AlertAnswer::No, u"Q", AlertIcon::Question, AlertButtons::YesNo,
         u"JavaScript - T", "3"},
        {"app.alert('Q', 2, 2, 'T')", AlertAnswer::Yes, u"Q", AlertIcon::Question, AlertButtons::YesNo,
         u"JavaScript - T", "4"},
        {"app.alert('Q', 0)", AlertAnswer::Ok, u"Q", AlertIcon::None, AlertButtons::Ok, u"JavaScript - ",
         "1"},
        {"app.alert('W', 1, 1)", AlertAnswer::Cancel, u"W", AlertIcon::Warning, AlertButtons::OkCancel,
         u"JavaScript - ", "2"},
        {"app.alert('I', 3, 3, 'Zo\u00eb')", AlertAnswer::None, u"I", AlertIcon::Information,
         AlertButtons::YesNoCancel, u"JavaScript - Zo\u00eb", "undefined"},
        {"app.alert(12, 7, 9)", AlertAnswer::Ok, u"12", AlertIcon::None, AlertButtons::Ok, u"JavaScript - ",
         "1"},
        {"app.alert()", AlertAnswer::Ok, u"undefined", AlertIcon::None, AlertButtons::Ok, u"JavaScript - ",
         "1"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, since the check below wants exactly one message box per call.
        ui.alerts.clear();
        ui.alertAnswer = c.answer;
        // String() makes the missing answer of the None row comparable as the text "undefined".
        EXPECT_EQ(Run("String(" + c.call + ")"), c.result) << c.call;
        ASSERT_EQ(ui.alerts.size(), 1u) << c.call;
        EXPECT_EQ(ui.alerts[0].message, c.message) << c.call;
        EXPECT_EQ(ui.alerts[0].caption, c.caption) << c.call;
        EXPECT_EQ(ui.alerts[0].icon, c.icon) << c.call;
        EXPECT_EQ(ui.alerts[0].buttons, c.buttons) << c.call;
    }
    // A message whose text throws shows nothing.
    ui.alerts.clear();
    // The message is turned into text before the box is shown, so the script's own exception comes
    // out of alert and 'went on' is never reached.
    EXPECT_EQ(
        Run("try { app.alert({ toString: function () { throw 1; } }); 'went on' } catch (e) { 'thrown' }"),
        "thrown");
    EXPECT_TRUE(ui.alerts.empty());

    // A call without an argument and the values 0 to 3 each sound once, which makes five. Values
    // outside that range are ignored, so the count stays at 5 below.
    Run("app.beep(); app.beep(0); app.beep(1); app.beep(2); app.beep(3)");
    EXPECT_EQ(ui.beeps, 5);
    Run("app.beep(7); app.beep(-1)");
    EXPECT_EQ(ui.beeps, 5);
}

TEST_F(AppDocUtil, GetStringAnswersTheStartupTexts)
{
    for (const char* name : {"IDS_GREATER_THAN", "IDS_GT_AND_LT", "IDS_LESS_THAN", "IDS_INVALID_MONTH",
                             "IDS_INVALID_DATE", "IDS_INVALID_DATE2", "IDS_INVALID_VALUE", "IDS_AM", "IDS_PM",
                             "IDS_MONTH_INFO", "IDS_STARTUP_CONSOLE_MSG"}) {
        const std::string text = Run(std::string("app.getString('EScript', '") + name + "')");
        EXPECT_FALSE(text.empty()) << name;
        // Three exclamation marks are the answer for an unknown name, so finding them here would
        // mean that the text is missing from the table.
        EXPECT_EQ(text.find("!!!"), std::string::npos) << name;
    }
    EXPECT_EQ(Run("app.getString('Forms', 'IDS_AM') + app.getString('Forms', 'IDS_PM')"), "ampm");
    // The text is itself a format with a place for the limit, and has to stay usable with
    // util.printf.
    EXPECT_EQ(Run("util.printf(app.getString('EScript', 'IDS_GREATER_THAN'), 5)"),
              "The value must be at least 5.");
    // The month text is a list separated by spaces with each month's number in brackets, so index
    // 11 is the twelfth month. A space inside an entry would shift the positions.
    EXPECT_EQ(Run("app.getString('EScript', 'IDS_MONTH_INFO').split(' ')[11]"), "December[12]");
    EXPECT_EQ(Run("app.getString('EScript', 'foo')"), "!!!");
    EXPECT_EQ(Run("app.getString('foo')"), "!!!");
}

TEST_F(AppDocUtil, TheDocumentReadsItsInformationFileAndPages)
{
    // The open writes its defaults into Author and Creator; Subject and Title are the file's.
    const std::shared_ptr<Zelk::FileInfo> info = document.Engine().GetFileInfo();
    // Read from the engine before the script assigns to creator, because the value is a default
    // written at opening and not a constant the test could spell out.
    const std::string creator = Zelk::CUString(info->GetCreator()).ToUtf8();
    EXPECT_EQ(Run("[author, creator, subject, title].join('|')"),
              Zelk::CUString(info->GetAuthor()).ToUtf8() + "|" + creator + "|Plans|Three");
    EXPECT_EQ(Run("this.author = 'Zo\u00eb \u4e2d'; this.author"), "Zo\u00eb \u4e2d");
    // Fetches the file information again from the engine, so the new author is seen in the
    // document itself and not just in the script object; the accent and the Chinese character must
    // survive both conversions.
    EXPECT_EQ(Zelk::CUString(document.Engine().GetFileInfo()->GetAuthor()).ToUtf8(), "Zo\u00eb \u4e2d");
    EXPECT_TRUE(document.FakeDocument().Called("SetModifiedFlag(true)"));
    // Subject and title can be written, while an assignment to creator is ignored without an
    // exception and the old value stays.
    EXPECT_EQ(Run("subject = 'S'; title = 'T'; creator = 'no'; [subject, title, creator].join('|')"),
              "S|T|" + creator);
    // The creation date of this file reads as a Date at time 0, not as undefined or null.
    EXPECT_EQ(Run("creationDate.getTime()"), "0");
    EXPECT_EQ(Run("creationDate instanceof Date"), "true");
    EXPECT_EQ(Run("documentFileName"), FormPath("pages"));
    // This is the size of the file on disk; the unsaved changes to author, subject and title above
    // do not alter it.
    EXPECT_EQ(Run("filesize"), std::to_string(std::filesystem::file_size(FormPath("pages"))));
    EXPECT_EQ(Run("numPages"), "3");
}

TEST_F(AppDocUtil, PageNumAndZoomDriveTheView)
{
    FakeDocumentView& view = document.FakeView();
    EXPECT_EQ(Run("pageNum"), "0");
    EXPECT_EQ(Run("pageNum = 2; pageNum"), "2");
    // pageNum counts from 0 and the view's GoToPage from 1, so page 2 of the script is page 3 of
    // the view.
    EXPECT_TRUE(view.Called("GoToPage(3)"));
    // A page outside the document changes nothing.
    view.calls.clear();
    // Valid values are 0 to 2 here. 3 is just past the end, -1 is before the start, and 4294967299
    // is 2 to the power of 32 plus 3, too large for a 32-bit integer. After all three the page is
    // still 2.
    EXPECT_EQ(Run("pageNum = 3; pageNum = -1; this.pageNum = 4294967299; pageNum"), "2");
    EXPECT_TRUE(view.calls.empty());
    // The zoom is limited to the range 1 to 1600: 5000 becomes 1600 and 0.5 becomes 1.
    EXPECT_EQ(Run("zoom = 5000; zoom"), "1600");
    EXPECT_EQ(Run("zoom = 0.5; zoom"), "1");
    EXPECT_EQ(Run("zoom = 250; zoom"), "250");
    // Text that is no number leaves the zoom at the 250 set on the line before.
    EXPECT_EQ(Run("zoom = 'much'; zoom"), "250");
}

TEST_F(AppDocUtil, NewPageInsertsTheBlankTemplate)
{
    // newPage takes its blank page from the data folder, so the variable has to point at the
    // source tree's resources before the first call.
    ScopedEnvironment data(Zelk::App::kDataFolderVariable,
                           (std::string(ZELK_SOURCE_DIR) + "/app/resources").c_str());
    UiScope scope;
    FakeDocumentView& view = document.FakeView();
    struct Case
    {
        std::string call;
        // The page number the view is sent to, counted from 1: appending to three pages shows page
        // 4, inserting after the first shows page 2.
        int32_t shown;
    };
    // Each on a fresh three-page document: 0 and 99 append, 1 inserts after the first page.
    for (const Case& c :
         {Case{"newPage(0)", 4}, Case{"newPage(99)", 4}, Case{"newPage(1)", 2}, Case{"newPage()", 4}}) {
        ScriptedDocument fresh(ScriptHostForTests(), FormPath("pages"));
        const size_t pagesBefore = fresh.Engine().GetPageCount();
        // One text checks two things: the call returns undefined, and numPages is already 4 within
        // the same script. The insertion is immediate; just the work on the view is postponed.
        EXPECT_EQ(Eval(fresh, "String(" + c.call + ") + numPages"), "undefined4") << c.call;
        EXPECT_EQ(static_cast<size_t>(fresh.Engine().GetPageCount()), pagesBefore + 1);
        // The view's annotation windows go once the script has returned, then the new page shows.
        EXPECT_FALSE(fresh.FakeView().Called("InvalidateAnnotations(true)"));
        // Runs the postponed work by hand, in place of the application's message loop.
        scope.ui.RunLater();
        const std::vector<std::string> expected = {"InvalidateAnnotations(true)",
                                                   "GoToPage(" + std::to_string(c.shown) + ")"};
        // Compares the whole list, so the order is fixed too: the annotation windows are dropped
        // before the view moves to the new page, and nothing else may be called.
        EXPECT_EQ(fresh.FakeView().calls, expected) << c.call;
    }
    // The new page is blank: the original second page follows it after newPage(1).
    ScriptedDocument inserted(ScriptHostForTests(), FormPath("pages"));
    const Zelk::Page* second = inserted.Engine().GetPage(1);
    Eval(inserted, "newPage(1)");
    // Compares the page objects by address: the page that was at index 1 is the same object at
    // index 2, moved and not copied.
    EXPECT_EQ(inserted.Engine().GetPage(2), second);

    // Without the template nothing changes and nothing is said.
    ScratchFolder empty("no-template");
    // Overrides the folder set at the top of the test with an empty one, so the template cannot be
    // found from here on.
    ScopedEnvironment none(Zelk::App::kDataFolderVariable, empty.Path().c_str());
    EXPECT_EQ(Run("newPage(0); numPages"), "3");
    scope.ui.RunLater();
    // This is the view of the fixture's document, which the loop above did not touch, so an empty
    // list speaks for this last call alone.
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(scope.ui.alerts.empty());
}

TEST_F(AppDocUtil, GetFieldFollowsTheHolderRule)
{
    ScriptedDocument form(ScriptHostForTests(), FormPath("fields"));
    // Calls the method through a plain variable, without a document in front of it, and it still
    // finds the field. The name it returns is the last part, "a", not the full "p.a".
    EXPECT_EQ(Eval(form, "var g = getField; g('p.a').name"), "a");
    EXPECT_EQ(Eval(form, "this.getField('p.b').value"), "b");
    // An unknown field gives an object and not null, with value and name undefined; join writes
    // undefined as nothing, hence the two bare commas. The next line makes sure that the value is
    // undefined and not an empty string.
    EXPECT_EQ(Eval(form, "var f = getField('nope'); [typeof f, f.value, f.name].join()"), "object,,");
    EXPECT_EQ(Eval(form, "String(getField('nope').value)"), "undefined");
    // Called on something that is no document, it finds none.
    EXPECT_EQ(Eval(form, "String(getField.call({}, 'p.a'))"), "undefined");
    // app is one of the host's own objects, unlike the plain object above, yet it is no document
    // either and must be turned away in the same way.
    EXPECT_EQ(Eval(form, "String(getField.call(app, 'p.a'))"), "undefined");
}

TEST_F(AppDocUtil, PrintMailAndCloseReachTheDocumentServices)
{
    UiScope scope;
    FakePDFDocument& services = document.FakeDocument();
    Run("print(true, 1, 2)");
    // The arguments of print are not passed on; the service is called without them.
    EXPECT_EQ(services.calls, std::vector<std::string>{"Print"});
    services.calls.clear();
    Run("mailDoc('x', 'a@b', '', '', 'S', 'M'); mailForm(false, 'c@d; e@f', 'cc'); mailDoc()");
    // The first argument of mailDoc and mailForm is dropped and the rest move up into the five
    // places of SendMail. Arguments left out arrive as empty text, so mailDoc() gives five empty
    // places.
    const std::vector<std::string> mails = {"SendMail(a@b,,,S,M)", "SendMail(c@d; e@f,cc,,,)",
                                            "SendMail(,,,,)"};
    EXPECT_EQ(services.calls, mails);
    services.calls.clear();
    // The close waits for the script to return.
    EXPECT_EQ(Run("closeDoc(); numPages"), "3");
    EXPECT_TRUE(services.calls.empty());
    scope.ui.RunLater();
    EXPECT_EQ(services.calls, std::vector<std::string>{"Close"});
}

TEST_F(AppDocUtil, CloseFromAFormEventWaitsForTheEventAndSkipsAClosedDocument)
{
    UiScope scope;
    // Held by pointer so that the test can destroy the document halfway through, while work for it
    // is still waiting.
    auto form = std::make_unique<ScriptedDocument>(ScriptHostForTests(), FormPath("fields"));
    // Opens a form event on the field by hand, so the two closeDoc calls run inside it, and
    // EndEvent finishes it.
    ScriptHostForTests().BeginEvent(form->Core(), MakeEvent(u"Mouse Up", &form->Field("p.a")));
    Eval(*form, "closeDoc(); closeDoc()");
    const Zelk::App::ScriptEventResult result = ScriptHostForTests().EndEvent(form->Core());
    EXPECT_TRUE(result.rc);
    // Even the end of the event does not close the document; both closes are still waiting in the
    // UI's list.
    EXPECT_TRUE(form->FakeDocument().calls.empty());
    ASSERT_EQ(scope.ui.later.size(), 2u);
    // The first close goes; the document is gone when the second one's turn comes.
    scope.ui.later[0]();
    EXPECT_EQ(form->FakeDocument().calls, std::vector<std::string>{"Close"});
    // The fake document just records Close and stays alive, so the test itself destroys it to play
    // the part of a document that is gone.
    form.reset();
    // The waiting call must notice that its document no longer exists. There is no value to
    // compare: a call that still used the document would touch freed memory.
    scope.ui.later[1]();
    scope.ui.later.clear();
}

TEST_F(AppDocUtil, UtilFormatsFromScripts)
{
    struct Case
    {
        std::string script;
        std::string expected;
    };
    // Script months count from 0, so new Date(2024, 2, 5) is March 5. Dates are built and
    // formatted in local time, which keeps the results the same in every time zone. The edge rows:
    // %x shows -1 as 32 bits, printx drops input beyond its mask and throws "ppc" when there is
    // too little, printd returns text that is no date cut to 24 characters, and scand returns null
    // for month 13.
    const Case cases[] = {
        {"util.printf('%,0.2f', 1234567.891)", "1,234,567.89"},
        {"util.printf('%s|%d|%x', 'Zo\u00eb', '42', -1)", "Zo\u00eb|42|FFFFFFFF"},
        {"util.printf('%d', {valueOf: function () { return 7; }})", "7"},
        {"util.printf()", "undefined"},
        {"util.printx('>A9A 9A9', 'k1a0b1')", "K1A 0B1"},
        {"util.printx('AA', '\u00e9t\u00e9')", "\u00e9t"},
        {"try { util.printx('9-99', '12') } catch (e) { 'caught ' + e }", "caught ppc"},
        {"util.printd('mm/dd/yyyy', new Date(2024, 2, 5))", "03/05/2024"},
        {"util.printd('mmmm d, yyyy', new Date(2024, 2, 5))", "March 5, 2024"},
        {"util.printd(0, new Date(2024, 2, 5, 14, 7, 9))", "D:20240305140709"},
        {"util.printd(2, new Date(2024, 2, 5, 14, 7, 9))", "3/5/24 2:07:09 pm"},
        {"util.printd('yyyy', 'abc')", "abc"},
        {"util.printd('yyyy', new Date(NaN))", "Invalid Date"},
        {"util.printd('yyyy', 'a long text that goes on and on')", "a long text that goes on"},
        {"var d = util.scand('mm/dd/yyyy', '03/15/2024'); [d.getFullYear(), d.getMonth(), "
         "d.getDate()].join()",
         "2024,2,15"},
        {"util.scand('mmmm d, yyyy', 'March 5, 2024').getTime() == new Date(2024, 2, 5).getTime()", "true"},
        {"util.scand('mm/dd/yyyy', '13/45/2024')", "null"},
        {"util.printd('dd.mm.yyyy HH:MM', util.scand('dd.mm.yyyy HH:MM', '31.12.1999 23:59'))",
         "31.12.1999 23:59"},
    };
    // The rows share one script context, so a variable such as d from one row is still there for
    // the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.expected) << c.script;
    // A value whose conversion throws ends the call with its exception.
    EXPECT_EQ(Run("try { util.printf('%d %d', {valueOf: function () { throw 'no'; }}, 1) } catch (e) { e }"),
              "no");
}

TEST(ViewDriveScript, UtilAndAppAnswerFromTheCommandLineAndTheAuthorIsSaved)
{
    ScratchFolder folder("author");
    const std::string out = (folder / "out.pdf").string();
    // Each --eval is a script of its own, run in the order given against the same document, which
    // is then written to the path after --out.
    const ProcessResult result = RunProcess(
        {ZELK_VIEW_DRIVE_PATH, "script", FormPath("pages"), "--eval", "util.printf(\"%,0.2f\", 1234567.891)",
         "--eval", "util.printd(\"mmmm d, yyyy\", new Date(2024, 2, 5))", "--eval",
         "app.getString(\"Forms\", \"IDS_AM\")", "--eval", "this.author = \"Zo\u00eb\"", "--out", out},
        120);
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    // One result line per --eval, in order; the assignment prints the value assigned. The whole
    // output is compared, so extra text would fail the test.
    EXPECT_EQ(result.output,
              "result: 1,234,567.89\nresult: March 5, 2024\nresult: am\nresult: Zo\u00eb\nstopped: 0\n");
    // Reads the saved file with a separate program, which shows that the author reached the file
    // and not just the open document. pdfinfo, and qpdf below, must be installed where the test
    // runs.
    const ProcessResult info = RunProcess({"pdfinfo", out}, 120);
    ASSERT_EQ(info.exitCode, 0) << info.errorOutput;
    const size_t author = info.output.find("Author:");
    ASSERT_NE(author, std::string::npos) << info.output;
    // Cuts out the Author line up to its line break. The value is then what follows the last
    // space, which works because this author is a single word.
    const std::string line = info.output.substr(author, info.output.find('\n', author) - author);
    EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), "Zo\u00eb") << info.output;
    EXPECT_EQ(RunProcess({"qpdf", "--check", out}, 120).exitCode, 0);
}
