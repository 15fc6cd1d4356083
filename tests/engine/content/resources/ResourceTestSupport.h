#pragma once

// For the tests of the resource layer: a document opened from a small fixture file with its
// Repository, a graphics-state class whose loads can be watched and made to fail, and a test font
// family registered as the font factory (the font layer's own classes come later), recording
// which names were asked to be opened as font files.
#include <memory>
#include <string>
#include <vector>

#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/resources/Resource_Classes.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Output_Buffer.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/WatchedLock.h"

namespace ZelkTest {

// An open fixture file and the Repository of its document, whose lock tells who holds it.
struct TestDocument
{
    WatchedLock lock;
    Zelk::CPDF_File file{&lock};
    std::unique_ptr<Zelk::Repository> repository;

    explicit TestDocument(const std::string& path)
    {
        file.Load(Zelk::CUString::FromUtf8(path));
        repository = std::make_unique<Zelk::Repository>(&file);
    }
    // The object of the number, as the file lends it.
    std::shared_ptr<Zelk::PDFObject> Object(uint32_t number) { return file.LoadObjByRef(number, 0); }
};

// A file with a catalog (object 1) and the objects given as (number, body) pairs, plus streams
// as (number, dictionary entries, data); the objects of the numbers in generations are written
// under that generation.
struct FixtureObjects
{
    std::vector<std::pair<uint32_t, std::string>> objects;
    std::vector<std::tuple<uint32_t, std::string, std::string>> streams;
    std::map<uint32_t, uint16_t> generations;
};

inline std::string WriteFixture(const FixtureObjects& content)
{
    PdfFixture pdf("%PDF-1.7\n");
    std::vector<uint32_t> numbers{1};
    pdf.Object(1, "<</Type/Catalog>>");
    for (const auto& [number, body] : content.objects) {
        auto generation = content.generations.find(number);
        pdf.Object(number, body, generation == content.generations.end() ? 0 : generation->second);
        numbers.push_back(number);
    }
    for (const auto& [number, entries, data] : content.streams) {
        pdf.Stream(number, entries, data);
        numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    const uint64_t xref =
        pdf.ClassicSection(numbers, "/Size " + std::to_string(numbers.back() + 1) + "/Root 1 0 R");
    pdf.StartXref(xref);
    return pdf.Write();
}

inline std::string Written(Zelk::PDFObject* object)
{
    if (!object)
        return "(null)";
    Zelk::CMemory_Output_Buffer out;
    object->Save(out);
    return out.GetData();
}

// What a resource saved itself as: the object written, or, for a reference, the object of the
// file it names.
inline std::string WrittenThrough(Zelk::CPDF_File& file, std::unique_ptr<Zelk::PDFObject> saved)
{
    if (const auto* reference = Zelk::ObjectCast<Zelk::PDFObjectReference>(saved.get()))
        return Written(file.LoadObjByRef(*reference).get());
    return Written(saved.get());
}

// Makes the role build the given maker's class for as long as it lives.
class ScopedRole
{
public:
    ScopedRole(Zelk::ResourceClass role, Zelk::ResourceMaker maker)
        : m_role(role), m_saved(Zelk::ResourceClasses::GetMaker(role))
    {
        Zelk::ResourceClasses::Register(role, std::move(maker));
    }
    ~ScopedRole() { Zelk::ResourceClasses::Register(m_role, m_saved); }
    ScopedRole(const ScopedRole&) = delete;
    ScopedRole& operator=(const ScopedRole&) = delete;

private:
    Zelk::ResourceClass m_role;
    Zelk::ResourceMaker m_saved;
};

struct LoadLog
{
    int loads = 0;
    int unloads = 0;
    bool fail = false; // the next loads raise an engine error
    // When set: the loads made while the calling thread held this lock are counted.
    const WatchedLock* lock = nullptr;
    int loadsUnderLock = 0;
};

class WatchedGraphicsState : public Zelk::CGraphics_State
{
public:
    explicit WatchedGraphicsState(std::shared_ptr<LoadLog> log) : m_log(std::move(log)) {}

protected:
    void DoLoad(Zelk::PDFObject& object, Zelk::ResourceContext& context) override
    {
        if (m_log->fail)
            Zelk::ThrowDecorated<Zelk::CResources_Exception>(21, "Reference is not Dictionary");
        ++m_log->loads;
        if (m_log->lock && m_log->lock->HeldByThisThread())
            ++m_log->loadsUnderLock;
        CGraphics_State::DoLoad(object, context);
    }
    void DoUnload() override
    {
        ++m_log->unloads;
        CGraphics_State::DoUnload();
    }

private:
    std::shared_ptr<LoadLog> m_log;
};

// Graphics states are WatchedGraphicsState objects sharing one log while this lives.
class WatchedGraphicsStates
{
public:
    WatchedGraphicsStates()
        : m_role(Zelk::ResourceClass::GraphicsState,
                 [log = m_log] { return std::make_shared<WatchedGraphicsState>(log); })
    {
    }
    LoadLog& Log() { return *m_log; }

private:
    std::shared_ptr<LoadLog> m_log = std::make_shared<LoadLog>();
    ScopedRole m_role;
};

// A font that reads BaseFont (a name) and a boolean Embedded entry as its descriptor flag, and
// writes its reference or a small Type 1 dictionary.
class TestFont : public Zelk::FontResource
{
public:
    TestFont(Zelk::CFree_Type* freeType, int32_t id, const Zelk::CAString& baseFont = {})
        : FontResource(freeType, Zelk::FontKind::Type1, id)
    {
        m_baseFont = baseFont;
    }
    bool GetDescriptorFlag() const override { return m_embedded; }
    float GetCharWidth(uint32_t) override { return 0.0f; }
    uint32_t GetGlyphId(uint32_t code) override { return code; }

protected:
    void DoLoad(Zelk::PDFObject& object, Zelk::ResourceContext&) override
    {
        const auto* dictionary = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(&object);
        if (!dictionary)
            Zelk::ThrowDecorated<Zelk::CObjects_Exception>(15, "Object type isn't Dictionary");
        if (const auto* name = Zelk::ObjectCast<Zelk::PDFObjectName>(dictionary->Get("BaseFont")))
            m_baseFont = name->GetName();
        const auto* embedded = Zelk::ObjectCast<Zelk::PDFObjectBool>(dictionary->Get("Embedded"));
        m_embedded = embedded && embedded->GetValue();
    }
    std::unique_ptr<Zelk::PDFObject> DoSave(Zelk::ResourceContext&) override
    {
        if (std::unique_ptr<Zelk::PDFObject> reference = CloneReference())
            return reference;
        auto font = std::make_unique<Zelk::PDFObjectDictionary>();
        font->Set(Zelk::CAString("Type"), Zelk::PDFObjectName("Font"));
        font->Set(Zelk::CAString("Subtype"), Zelk::PDFObjectName("Type1"));
        font->Set(Zelk::CAString("BaseFont"), Zelk::PDFObjectName(m_baseFont));
        return font;
    }
    void DoUnload() override {}

private:
    bool m_embedded = false;
};

// What the test font factory was asked for.
struct FontFactoryLog
{
    std::vector<std::string> openedAsFile; // names handed to nameFromFile
    std::vector<std::string> standard;     // names of standard fonts made
};

// The test font family is the font factory while this lives. Font dictionaries and standard
// fonts take their ids as the font layer does; every name handed to nameFromFile "opens".
class ScopedTestFonts
{
public:
    ScopedTestFonts() : m_saved(Zelk::ResourceClasses::GetFontFactory())
    {
        Zelk::FontFactory factory;
        factory.fromDictionary = [](Zelk::ResourceContext& context, Zelk::CFree_Type* freeType,
                                    Zelk::PDFObject&) {
            return std::make_shared<TestFont>(freeType, context.NextFontId());
        };
        factory.standard = [log = m_log](int32_t id, Zelk::ResourceContext& context,
                                         Zelk::CFree_Type* freeType, const Zelk::CAString& name) {
            log->standard.push_back(name.Str());
            return std::make_shared<TestFont>(freeType, id != 0 ? id : context.NextFontId(), name);
        };
        factory.fromFile = [](Zelk::CFree_Type* freeType, const Zelk::CAString&, int32_t id) {
            return std::make_shared<TestFont>(freeType, id, Zelk::CAString("FromFile"));
        };
        factory.nameFromFile = [log = m_log](const Zelk::CAString& path, Zelk::CFree_Type*) {
            log->openedAsFile.push_back(path.Str());
            return Zelk::CAString("FromFile");
        };
        Zelk::ResourceClasses::RegisterFontFactory(std::move(factory));
    }
    ~ScopedTestFonts() { Zelk::ResourceClasses::RegisterFontFactory(m_saved); }
    ScopedTestFonts(const ScopedTestFonts&) = delete;
    ScopedTestFonts& operator=(const ScopedTestFonts&) = delete;

    FontFactoryLog& Log() { return *m_log; }

private:
    Zelk::FontFactory m_saved;
    std::shared_ptr<FontFactoryLog> m_log = std::make_shared<FontFactoryLog>();
};

} // namespace ZelkTest
