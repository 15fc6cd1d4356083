/*
 * Keeps one constant row per add-in build, along with the small text rules that go with the rows.
 * Callers take the whole table or look up a row by its deliverable name, and in both cases they
 * see the static rows themselves, so references to them stay valid. A row's names also form its
 * ProgIDs and registry key, so changing one changes where the build is registered. The version and
 * output path functions do not read the table and work on their arguments alone.
 */
#include "office/addin/AddinBuild.h"

namespace Zelk::Addin {
namespace {

using Com::MakeGuid;

// The numbers follow the field order of ButtonPictures: convert picture 204 with mask 205, mail
// picture 208 with mask 207.
constexpr ButtonPictures kWordPictures{204, 205, 208, 207};
constexpr ButtonPictures kMailPictures{203, 204, 208, 207};
constexpr ButtonPictures kExcelPictures{218, 215, 220, 219};
// For the ribbon rows, which have no pictures in this table.
constexpr ButtonPictures kNoPictures{};

// Rows are filled by position, so they must follow the field order of AddinBuild; two swapped
// fields of the same type would still compile. The ribbon rows pair an empty required version with
// VersionRule::None. Publisher is of the 2007 generation but has a command bar, so its row needs a
// version, a rule and pictures.
constexpr AddinBuild kBuilds[] = {
    {u"NorbecPowerPointPlugIn2003", u"PowerPoint", Application::PowerPoint, Generation::Office2003,
     Interface::CommandBar, "11", VersionRule::LastDot, kWordPictures, PrinterMethod::PresentationOptions,
     "OnClick", MakeGuid("{9A9A8F52-2E92-4E82-B6DD-DA3CF483D535}"), u"NorbecPowerPointPlugIn2003Lib",
     MakeGuid("{63A52D40-63A4-4B74-9FD5-A226F0B4BE20}"), u"MS PowerPoint 2003 plug-in",
     u"NorbecPowerPoint2003Ext"},
    {u"NorbecOutlookPlugIn2003", u"Outlook", Application::Outlook, Generation::Office2003,
     Interface::MailWindowToolbar, "11", VersionRule::FirstDot, kMailPictures, PrinterMethod::DefaultPrinter,
     "OnClick", MakeGuid("{62DA6F6B-D903-4AAC-92C7-D0EDE8C6ECA5}"), u"NorbecOutlookPlugIn2003Lib",
     MakeGuid("{326E5AEA-FD7E-420D-BA7C-43B58681D98B}"), u"MS Outlook 2003 plug-in", u"Norbecoutlook2003Ext"},
    {u"NorbecPublisherPlugIn2007", u"Publisher", Application::Publisher, Generation::Office2007,
     Interface::CommandBar, "12", VersionRule::LastDot, kMailPictures, PrinterMethod::DefaultPrinter, "",
     MakeGuid("{08ED06C5-8150-4D68-9E91-1D474393871E}"), u"NorbecPublisherPlugIn2007Lib",
     MakeGuid("{BB06918C-88FF-4D29-96CD-63DE231A4B24}"), u"MS Publisher plug-in", u"NorbecPublisher2007Ext"},
    {u"NorbecWordPlugIn2003", u"Word", Application::Word, Generation::Office2003, Interface::CommandBar, "11",
     VersionRule::LastDot, kWordPictures, PrinterMethod::ApplicationPrinter, "OnClick",
     MakeGuid("{636DB9FA-F440-406A-B1D6-326E099382B9}"), u"NorbecWordPlugInLib2003",
     MakeGuid("{E7D27733-4EA1-46A5-ADFE-B81B47C92EF2}"), u"MS Word plug-in", u"NorbecWord2003Ext"},
    {u"NorbecExcelPlugIn2003", u"Excel", Application::Excel, Generation::Office2003, Interface::CommandBar,
     "11", VersionRule::LastDot, kExcelPictures, PrinterMethod::DefaultPrinter, "OnClick",
     MakeGuid("{F2B69129-90E7-491F-95D3-48823C598F78}"), u"NorbecExcelPlugIn2003Lib",
     MakeGuid("{7E4AEA7F-98C1-425F-A1C7-01A347E7895A}"), u"MS Excel 2003 plug-in", u"NorbecExcel2003Ext"},
    {u"NorbecWordPlugIn2007", u"Word", Application::Word, Generation::Office2007, Interface::Ribbon, "",
     VersionRule::None, kNoPictures, PrinterMethod::ApplicationPrinter, "Convert",
     MakeGuid("{343B48EF-7A1D-4497-8072-6FFAEF6C6646}"), u"NorbecWordPlugIn2007Lib",
     MakeGuid("{2F5E23D2-8EAB-4F77-A6FE-E7080B3FB522}"), u"MS Word 2007 plug-in", u"NorbecWord2007Ext"},
    {u"NorbecPowerPointPlugIn2007", u"PowerPoint", Application::PowerPoint, Generation::Office2007,
     Interface::Ribbon, "", VersionRule::None, kNoPictures, PrinterMethod::PresentationOptions, "Convert",
     MakeGuid("{E8BDA1E7-3811-4767-A596-B3A9538CB099}"), u"NorbecPowerPointPlugIn2007Lib",
     MakeGuid("{5ED69FA2-EE83-471E-AC06-C33441A04AAE}"), u"MS PowerPoint 2007 Plug-In",
     u"NorbecPowerPoint2007Ext"},
    {u"NorbecExcelPlugIn2007", u"Excel", Application::Excel, Generation::Office2007, Interface::Ribbon, "",
     VersionRule::None, kNoPictures, PrinterMethod::DefaultPrinter, "Convert",
     MakeGuid("{0A4B5ABE-F987-4B29-812F-2C788C95DB3E}"), u"NorbecExcelPlugIn2007Lib",
     MakeGuid("{68BDA9E9-C58D-40D1-87A9-CC555B1B9FF7}"), u"MS Excel 2007 plug-in", u"NorbecExcel2007Ext"},
    {u"NorbecOutLookPlugIn2007", u"OutLook", Application::Outlook, Generation::Office2007, Interface::Ribbon,
     "", VersionRule::None, kNoPictures, PrinterMethod::DefaultPrinter, "Convert",
     MakeGuid("{F5F57DAC-2527-4435-8CC2-EC77CCB4C978}"), u"NorbecOutLookPlugIn2007Lib",
     MakeGuid("{0553B2EE-25D3-4925-9335-92174D224F9B}"), u"MS OutLook 2007 Plug-In", u"NorbecOutlook2007Ext"},
};

} // namespace

// Registering and unregistering both take the key from here, so they reach the same one. It ends
// in the ProgID without ".1".
std::u16string AddinBuild::AddinsKey() const
{
    return u"Software\\Microsoft\\Office\\" + std::u16string(applicationKey) + u"\\Addins\\" + ProgId();
}

std::span<const AddinBuild> AddinBuilds()
{
    return kBuilds;
}

// The comparison is case-sensitive: "NorbecOutLookPlugIn2007" finds its row, the same name with a
// small "l" finds none. The pointer leads into the static table, and the caller must not free it.
const AddinBuild* FindAddinBuild(std::u16string_view deliverable)
{
    for (const AddinBuild& build : kBuilds) {
        if (build.deliverable == deliverable)
            return &build;
    }
    return nullptr;
}

std::string_view MajorVersion(std::string_view version, VersionRule rule)
{
    // The rules differ once there are two points: "11.0.5608" gives "11" by the first and "11.0"
    // by the last, while "11.0" gives "11" by both. The result is a view into the version text.
    const size_t dot = rule == VersionRule::FirstDot ? version.find('.') : version.rfind('.');
    return dot == std::string_view::npos ? version : version.substr(0, dot);
}

std::u16string OutputPathFor(std::u16string_view path, std::u16string_view name)
{
    // Only the file name is cut: a "." in a folder name is no extension.
    const size_t dot = name.rfind(u'.');
    // "report.v2.docx" has its last point at 9, so the stem is "report.v2" and the output ends in
    // "report.v2.pdf". A name without a point is kept whole.
    const std::u16string_view stem = dot == std::u16string_view::npos ? name : name.substr(0, dot);
    std::u16string output;
    if (!path.empty()) {
        output.assign(path);
        // A folder that already ends in "/" gets no second one: "/" and "a.doc" give "/a.pdf".
        // With an empty path this block is skipped, and the output is a bare file name.
        if (output.back() != u'/')
            output += u'/';
    }
    output += stem;
    output += u".pdf";
    return output;
}

} // namespace Zelk::Addin
