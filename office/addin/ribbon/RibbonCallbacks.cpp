/*
 * Serves the ribbon from the module's resources and the print server's settings. Office gets the
 * ribbon text, has the callback names in it turned into ids, and then calls by id; InvokeCallback
 * maps the id back and runs the matching action. Check box state is kept in the print settings,
 * not here, so each query reads it afresh. Settings failures are logged and returned as an
 * HRESULT.
 */
#include "office/addin/ribbon/RibbonCallbacks.h"

#include "office/addin/Conversion.h"
#include "office/addin/HandlerLog.h"
#include "office/addin/Pictures.h"
#include "office/addin/Settings.h"

namespace Zelk::Addin {
namespace {

using namespace Office;

// Runs a settings call, logging a failure under the callback's name.
template <typename Action> HRESULT Logged(std::string_view source, Action action)
{
    // The settings are fetched inside the try, so a ComError from that is logged like one from the
    // action. Other exceptions pass through.
    try {
        action(GetPDFSettings());
        return Com::S_OK;
    } catch (const ComError& error) {
        LogHandlerError(source, error.Result());
        return error.Result();
    }
}

// The table is searched first to tell a missing icon, which leaves result untouched and succeeds,
// from one that is there but does not load, which gives E_FAIL.
HRESULT Picture(const RibbonContext& context, uint16_t icon, Variant* result)
{
    bool found = false;
    for (const App::ResourceEntry& entry : context.resources)
        found = found || (entry.type == "ICON" && entry.name.empty() && entry.id == icon);
    // No icon: no picture, and no failure.
    if (!found)
        return Com::S_OK;
    const ComPtr<IPictureDisp> picture = LoadButtonPicture(context.resources, icon, false, "ICON");
    if (!picture)
        return Com::E_FAIL;
    if (result)
        *result = Variant::Object(picture.Get());
    return Com::S_OK;
}

HRESULT RunConvert(const RibbonContext& context)
{
    return Logged("Convert", [&](Velmora::IPDFSettings& settings) {
        // Thrown rather than returned, so that Logged records it too.
        if (!context.application)
            throw ComError(Com::E_POINTER, Com::IID_IDispatch);
        Convert(context.build, context.application, settings);
    });
}

} // namespace

HRESULT GetCustomUI(const RibbonContext& context, std::u16string* text)
{
    if (!text)
        return Com::E_POINTER;
    for (const App::ResourceEntry& entry : context.resources) {
        if (entry.type == "XML" && entry.name.empty() && entry.id == context.ribbon.mainText) {
            text->clear();
            // Each pair of bytes is one UTF-16 unit, low byte first: 0x3C, 0x00 gives 0x003C, the
            // character '<'. An odd last byte is dropped.
            for (size_t at = 0; at + 1 < entry.bytes.size(); at += 2)
                text->push_back(static_cast<char16_t>(entry.bytes[at] | entry.bytes[at + 1] << 8));
            return Com::S_OK;
        }
    }
    return Com::E_OUTOFMEMORY;
}

HRESULT GetCallbackIds(const RibbonContext& context, const char16_t* const* names, uint32_t count,
                       int32_t* ids)
{
    if (!names || !ids)
        return Com::E_POINTER;
    HRESULT result = Com::S_OK;
    // An unknown name does not stop the loop, so every id gets a value. For Word, "Convert",
    // "Other", "GetImage" give 1, -1, 2 and DISP_E_UNKNOWNNAME.
    for (uint32_t index = 0; index < count; ++index) {
        const std::optional<int32_t> id = DispIdOfName(context.ribbon, Com::InputText(names[index]));
        ids[index] = id.value_or(-1);
        if (!id)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT InvokeCallback(const RibbonContext& context, int32_t dispId, const DispatchParameters* parameters,
                       Variant* result)
{
    const std::optional<Callback> callback = CallbackOfDispId(context.ribbon, dispId);
    if (!callback)
        return DISP_E_MEMBERNOTFOUND;
    // The pressed flag of the check boxes' actions, after the control.
    const auto pressed = [parameters] {
        // A missing argument counts as not pressed; any number but 0, VARIANT_TRUE included,
        // counts as pressed.
        return parameters && parameters->arguments.size() >= 2 && parameters->arguments[1].number != 0;
    };
    const auto answer = [result](Variant value) {
        if (result)
            *result = std::move(value);
    };
    switch (*callback) {
    case Callback::Convert:
        return RunConvert(context);
    case Callback::ConvertAndMail: {
        // The mail flag has to be set before the conversion prints. If setting it fails, nothing
        // is converted.
        const HRESULT mailed = Logged("ConvertAndMail", [](Velmora::IPDFSettings& settings) {
            CheckSettings(settings.put_SendMail(1));
        });
        if (Com::FAILED(mailed))
            return mailed;
        // Whatever the conversion answers; when it printed nothing the mail is called off again.
        bool printed = false;
        Logged("Convert", [&](Velmora::IPDFSettings& settings) {
            if (!context.application)
                throw ComError(Com::E_POINTER, Com::IID_IDispatch);
            try {
                printed = Convert(context.build, context.application, settings);
            } catch (const ComError&) {
                // The result is not checked, so the conversion's own error is the one rethrown and
                // logged.
                settings.put_SendMail(0);
                throw;
            }
        });
        // Also reached when the application is null or Convert returns false without an error,
        // cases the catch above does not see.
        if (!printed)
            Logged("ConvertAndMail", [](Velmora::IPDFSettings& settings) { settings.put_SendMail(0); });
        return Com::S_OK;
    }
    case Callback::CheckFileName:
        return Logged("CheckFileName", [&](Velmora::IPDFSettings& settings) {
            CheckSettings(settings.put_ChooseFile(pressed() ? 1 : 0));
        });
    case Callback::CheckShowPdf:
        return Logged("CheckShowPdf", [&](Velmora::IPDFSettings& settings) {
            CheckSettings(settings.put_OpenResultingPDF(pressed() ? 1 : 0));
        });
    // Reads back the setting that CheckFileName writes. If reading fails, result is left as it
    // was.
    case Callback::IsDefaultOutputPath:
        return Logged("IsDefaultOutputPath", [&](Velmora::IPDFSettings& settings) {
            Velmora::ULONG value = 0;
            CheckSettings(settings.get_ChooseFile(&value));
            answer(Variant::Short(value != 0 ? VARIANT_TRUE : VARIANT_FALSE));
        });
    case Callback::IsShowAfterCBPressed:
        return Logged("IsShowAfterCBPressed", [&](Velmora::IPDFSettings& settings) {
            Velmora::ULONG value = 0;
            CheckSettings(settings.get_OpenResultingPDF(&value));
            answer(Variant::Short(value != 0 ? VARIANT_TRUE : VARIANT_FALSE));
        });
    case Callback::CheckAttachFile:
        return Com::S_OK;
    case Callback::IsAttachFileCBEnabled:
        answer(Variant::Short(VARIANT_FALSE));
        return Com::S_OK;
    case Callback::GetEnabled:
        answer(Variant::Short(1));
        return Com::S_OK;
    case Callback::GetContent:
        answer(Variant::Text(u""));
        return Com::S_OK;
    // The picture comes from the first entry of the row's icons, which for Word is 209.
    case Callback::GetImage:
        return Picture(context, context.ribbon.imageIcons[0], result);
    case Callback::GetConvAndMailImage:
        return Picture(context, context.ribbon.mailIcons[0], result);
    case Callback::GetMenuImage: {
        const HRESULT image = Picture(context, context.ribbon.imageIcons[0], result);
        // For Outlook a picture that fails to load still counts as success, with result left
        // untouched.
        return context.build.application == Application::Outlook ? Com::S_OK : image;
    }
    }
    // Each Callback value returns from its own case above; this return covers a value added
    // without one.
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace Zelk::Addin
