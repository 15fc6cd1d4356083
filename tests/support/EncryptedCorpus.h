#pragma once

// The encrypted files of the outside corpus as its MANIFEST.tsv lists them, with the user and
// owner passwords it records ("(empty)" the empty password, "(unknown)" none known).
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"

namespace ZelkTest {

struct EncryptedCorpusEntry
{
    std::string file; // relative to the corpus folder
    std::optional<std::string> user, owner;
    std::string testName;

    std::string Path() const { return CorpusFolder() + "/" + file; }
    // The file name with every character other than [A-Za-z0-9] as _, for test names.
    std::string TestName() const { return testName; }
};

inline void PrintTo(const EncryptedCorpusEntry& entry, std::ostream* out)
{
    *out << entry.file;
}

// The files carrying any of the tags (such as "enc-r5") whose user password is known.
inline std::vector<EncryptedCorpusEntry> EncryptedCorpusFiles(const std::vector<std::string>& tags)
{
    std::vector<EncryptedCorpusEntry> files;
    for (const CorpusFile& entry : CorpusFiles()) {
        std::optional<std::string> user = CorpusFile::Password(entry.userPassword);
        if (!entry.IsEncrypted() || !user)
            continue;
        for (const std::string& tag : tags) {
            if (entry.HasTag(tag)) {
                files.push_back(
                    {entry.file, user, CorpusFile::Password(entry.ownerPassword), entry.testName});
                break;
            }
        }
    }
    return files;
}

} // namespace ZelkTest
