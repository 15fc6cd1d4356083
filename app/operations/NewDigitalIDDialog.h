#pragma once

// NewDigitalIDDialog: adds a digital ID to the store of the certificates manager it is given
// (borrowed). Three pages in one window, one shown at a time: 0 imports a PKCS#12 file, 1 makes
// a self-signed ID kept in the store and its "MY" folder, 2 makes one saved as a PKCS#12 file.
// The window fits the page shown. The modal loop ends with OK once an ID was added; each failed
// check or operation shows its message and leaves the dialog open.
#include <vector>

#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/operations/core/CountryList.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::App {
class CertsManager;
}

namespace Zelk::Gui {

class NewDigitalIDDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 5914;
    // The controls' window ids.
    static constexpr int kFromFileId = 5981;
    static constexpr int kCreateId = 5982;
    static constexpr int kFilePathId = 5983;
    static constexpr int kFileBrowseId = 5984;
    static constexpr int kFilePasswordId = 5985;
    static constexpr int kFileNextId = 5989;
    static constexpr int kFileCancelId = 5991;
    static constexpr int kPkcs12StorageId = 5900;
    static constexpr int kSystemStorageId = 5902;
    static constexpr int kNameId = 5905;
    static constexpr int kUnitId = 5906;
    static constexpr int kEmailId = 5907;
    static constexpr int kOrganisationId = 5908;
    static constexpr int kCountryId = 5909;
    static constexpr int kDurationId = 5911;
    static constexpr int kKeyAlgorithmId = 5912;
    static constexpr int kStoreNextId = 5994;
    static constexpr int kStoreCancelId = 5995;
    static constexpr int kSavePathId = 5996;
    static constexpr int kSavePasswordId = 5998;
    static constexpr int kSaveBrowseId = 5999;
    static constexpr int kSaveNextId = 6000;
    static constexpr int kSaveCancelId = 6001;

    NewDigitalIDDialog(App::CertsManager& manager, wxWindow* parent);

    // The page shown (0, 1 or 2), and the page "Next" acts on, as the radio buttons choose it.
    int GetShownPage() const { return m_page; }
    int GetChosenPage() const;
    void ShowPage(int page);

    // The "Next" of every page: the page's checks, then its operation.
    void OnNext();

    // ".pfx" appended to a save path that has no extension.
    static wxString WithDefaultExtension(const wxString& path);

private:
    void BuildFilePage(wxSizer& column);
    void BuildIdentityPage(wxSizer& column);
    void BuildSavePage(wxSizer& column);
    void FillCountries();
    void Browse(bool save);
    void Tell(uint32_t textId);

    App::CertsManager& m_manager;
    std::vector<App::Country> m_countries;
    int m_page = 0;

    wxRadioButton* m_fromFile = nullptr;
    wxRadioButton* m_create = nullptr;
    wxRadioButton* m_pkcs12Storage = nullptr;
    wxRadioButton* m_systemStorage = nullptr;
    wxTextCtrl* m_filePath = nullptr;
    wxTextCtrl* m_filePassword = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_email = nullptr;
    wxTextCtrl* m_unit = nullptr;
    wxTextCtrl* m_organisation = nullptr;
    wxTextCtrl* m_duration = nullptr;
    wxComboBox* m_country = nullptr;
    wxComboBox* m_keyAlgorithm = nullptr;
    wxTextCtrl* m_savePath = nullptr;
    wxTextCtrl* m_savePassword = nullptr;

    wxSizer* m_filePage = nullptr;
    wxSizer* m_identityPage = nullptr;
    wxSizer* m_storeButtons = nullptr;
    wxSizer* m_savePage = nullptr;
    wxBoxSizer* m_column = nullptr;
};

} // namespace Zelk::Gui
