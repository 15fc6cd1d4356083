#pragma once

// What the commands that open, edit and save one document share: the document opened with the
// password of the command line, the page to edit (refused with a message when it cannot be
// edited whole), and the save that says why it failed.
#include <cstdint>
#include <string>

#include "engine/document/document/Zelk_Document.h"

namespace ZelkTool {

// The document opened with the password given, tried as the user's and then the owner's.
class PasswordDocument final : public Zelk::Document
{
public:
    explicit PasswordDocument(std::string password) : m_password(std::move(password)) {}
    bool RequestPassword() override;

private:
    std::string m_password;
};

// Loads the file; false after "error: Wrong password (code 14)" on standard error.
bool LoadDocument(PasswordDocument& document, const std::string& path);

// The page (number from 1) loaded for an edit; null after the reason on standard error: no such
// page, a page that cannot be read, or one whose content was not read whole (saving keeps such a
// page's content as it was, so the edit would be lost).
Zelk::Page* PageToEdit(Zelk::Document& document, int32_t pageNumber);

// The file loaded and the page (number from 1) loaded for an edit of its text, its text blocks
// built; null after the reason on standard error (LoadDocument's, PageToEdit's).
Zelk::Page* OpenTextPage(PasswordDocument& document, const std::string& path, int32_t pageNumber);

// The message of an engine error on one line.
std::string OneLine(const Zelk::CZelk_Exception& error);

// Saves the document to the path (Document::Save writes beside it and renames, so a failed save
// leaves the path as it was); false after the reason on standard error.
bool SaveDocument(Zelk::Document& document, const std::string& outPath);

} // namespace ZelkTool
