#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/base/UString.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::PdfFixture;

namespace {

// A page tree of one page whose media box is an indirect array, a stream and an integer; the
// table ends before object 7, which the file does not hold.
struct WrapperFile
{
    WrapperFile()
    {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox 4 0 R>>");
        pdf.Object(4, "[0 0 612 792]");
        pdf.Stream(5, "", "0 0 m");
        pdf.Object(6, "42");
        pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5, 6}, "/Size 7/Root 1 0 R"));
        file.Load(CUString::FromUtf8(pdf.Write()));
    }

    CriticalSection lock;
    CPDF_File file{&lock};
};

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out);
    return out.GetData();
}

// The lines of the error's text, for checking its message and function.
ZelkTest::RaisedError Raised(const CZelk_Exception& e)
{
    return {e.GetCode(), e.GetText().Str()};
}

// Loads through a wrapper and expects the object's written form, no object (written null), or
// CObjects_Exception 21 with the message raised in the function.
template <class Load> void ExpectLoad(Load load, const char* written, const char* error, const char* function)
{
    try {
        const std::shared_ptr<PDFObject> loaded = load();
        EXPECT_EQ(error, nullptr);
        if (written) {
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(Written(*loaded), written);
        } else {
            EXPECT_EQ(loaded, nullptr);
        }
    } catch (const CObjects_Exception& e) {
        ASSERT_NE(error, nullptr) << e.GetText().Str();
        EXPECT_EQ(e.GetCode(), 21);
        EXPECT_TRUE(Raised(e).HasLine(std::string("Message: ") + error)) << e.GetText().Str();
        EXPECT_TRUE(Raised(e).HasLine(std::string("In function: ") + function)) << e.GetText().Str();
    }
}

} // namespace

TEST(ObjectWrappers, LoadThroughTheFile)
{
    WrapperFile f;
    struct Case
    {
        uint32_t number;
        const char* dictionary; // written form, or null for none
        const char* dictionaryError;
        const char* array;
        const char* arrayError;
    };
    const Case cases[] = {
        {3, "<</MediaBox 4 0 R/Parent 2 0 R/Type/Page>>", nullptr, nullptr, "Reference is not Array"},
        {4, nullptr, "Reference is not Dictionary", "[0 0 612 792]", nullptr},
        {5, nullptr, "Reference is not Dictionary", nullptr, "Reference is not Array"},
        {6, nullptr, "Reference is not Dictionary", nullptr, "Reference is not Array"},
        {7, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        PDFObjectReference reference(c.number, 0);

        CPDF_Dictionary dictionary(&reference, 21, "");
        ASSERT_NE(dictionary.GetReference(), nullptr);
        ExpectLoad([&] { return dictionary.Get_Dictionary(f.file); }, c.dictionary, c.dictionaryError,
                   "Zelk::CPDF_Dictionary::Get_Dictionary");
        if (c.dictionary) {
            // Shared with the file's cache: the file's own object, asked again each time.
            EXPECT_EQ(dictionary.Get_Dictionary(f.file), f.file.LoadObjByRef(reference));
        }

        CPDF_Array array(&reference, 68, "FontBBox");
        ExpectLoad([&] { return array.Get_Array(f.file); }, c.array, c.arrayError,
                   "Zelk::CPDF_Array::Get_Array");
    }
}

TEST(ObjectWrappers, RefuseOtherKindsWithTheCallersError)
{
    PDFObjectInt integer(5);
    PDFObjectDictionary dictionary;
    PDFObjectArray array;
    try {
        CPDF_Dictionary wrapper(&integer, 49, "Page object format error: Resources");
        FAIL() << "no exception";
    } catch (const CDocument_Exception& e) {
        EXPECT_EQ(e.GetCode(), 49);
        EXPECT_TRUE(Raised(e).HasLine("Message: Page object format error: Resources")) << e.GetText().Str();
        EXPECT_TRUE(Raised(e).HasLine("In function: Zelk::CPDF_Dictionary::CPDF_Dictionary"))
            << e.GetText().Str();
        EXPECT_TRUE(Raised(e).HasLine("In file: Advanced_PDF_Objects"));
    }
    EXPECT_THROW(CPDF_Dictionary(&array, 34, "Names"), CDocument_Exception);
    // No object at all is refused the same way, not followed.
    EXPECT_THROW(CPDF_Dictionary(nullptr, 34, "Names"), CDocument_Exception);

    CPDF_Array held(&array, 73, "Differences");
    try {
        held.Init(&dictionary, 73, "Differences");
        FAIL() << "no exception";
    } catch (const CDocument_Exception& e) {
        EXPECT_EQ(e.GetCode(), 73);
        EXPECT_TRUE(Raised(e).HasLine("Message: Differences")) << e.GetText().Str();
        EXPECT_TRUE(Raised(e).HasLine("In function: Zelk::CPDF_Array::Init")) << e.GetText().Str();
    }
    // The refused Init left the array in place.
    WrapperFile f;
    ASSERT_NE(held.Get_Array(f.file), nullptr);
    EXPECT_EQ(held.GetReference(), nullptr);
    EXPECT_THROW(CPDF_Array(nullptr, 68, "FontMatrix"), CDocument_Exception);
}

TEST(ObjectWrappers, HoldCopiesAndSaveForTheParent)
{
    PDFObjectDictionary original;
    original.Set(CAString("Type"), PDFObjectName("Font"));
    CPDF_Dictionary direct(&original, 21, "");
    original.Set(CAString("Type"), PDFObjectName("Changed"));

    std::shared_ptr<PDFObject> saved = direct.Save();
    EXPECT_EQ(Written(*saved), "<</Type/Font>>");
    EXPECT_EQ(direct.GetReference(), nullptr);
    const PDFObjectReference* none = nullptr;
    EXPECT_FALSE(direct.TryGetReference(none));

    // Copies are deep: the copy's dictionary is its own.
    CPDF_Dictionary copy(direct);
    CPDF_Dictionary fromPointer(&direct);
    direct.SetObject(original);
    EXPECT_EQ(Written(*direct.Save()), "<</Type/Changed>>");
    EXPECT_EQ(Written(*copy.Save()), "<</Type/Font>>");
    EXPECT_EQ(Written(*fromPointer.Save()), "<</Type/Font>>");

    PDFObjectReference reference(12, 3);
    CPDF_Dictionary byReference(reference);
    EXPECT_EQ(Written(*byReference.Save()), "12 3 R");
    const PDFObjectReference* held = nullptr;
    EXPECT_TRUE(byReference.TryGetReference(held));
    EXPECT_EQ(held, byReference.GetReference());
    CPDF_Dictionary referenceCopy(byReference);
    EXPECT_EQ(Written(*referenceCopy.Save()), "12 3 R");
    EXPECT_NE(referenceCopy.GetReference(), byReference.GetReference());

    // With both a dictionary and a reference, the dictionary is the one used.
    byReference.SetObject(original);
    EXPECT_EQ(Written(*byReference.Save()), "<</Type/Changed>>");

    const CPDF_Dictionary* nothing = nullptr;
    CPDF_Dictionary empty(nothing);
    try {
        empty.Save();
        FAIL() << "no exception";
    } catch (const CObjects_Exception& e) {
        EXPECT_EQ(e.GetCode(), 22);
        EXPECT_TRUE(Raised(e).HasLine("Message: Can't save dictionary. Wrong format")) << e.GetText().Str();
        EXPECT_TRUE(Raised(e).HasLine("In function: Zelk::CPDF_Dictionary::Save")) << e.GetText().Str();
    }
}

TEST(ObjectWrappers, MakeIndirectHandsTheObjectToTheFile)
{
    WrapperFile f;
    PDFObjectDictionary font;
    font.Set(CAString("Type"), PDFObjectName("Font"));
    CPDF_Dictionary wrapper(&font, 21, "");
    PDFObjectDictionary* before = wrapper.Get_Dictionary(f.file).get();

    const PDFObjectReference* reference = wrapper.MakeIndirect(f.file);
    ASSERT_NE(reference, nullptr);
    // The next free number of a file whose table has Size 7.
    EXPECT_EQ(reference->GetObjectNumber(), 7u);
    EXPECT_EQ(reference->GetGeneration(), 0);
    EXPECT_EQ(wrapper.GetReference(), reference);
    EXPECT_EQ(Written(*wrapper.Save()), "7 0 R");

    // The same object, now owned by the file, and seen by another wrapper of the reference.
    PDFObjectDictionary* after = wrapper.Get_Dictionary(f.file).get();
    EXPECT_EQ(after, before);
    CPDF_Dictionary other(*reference);
    EXPECT_EQ(other.Get_Dictionary(f.file).get(), before);
    // Once by reference, a second call keeps the reference.
    EXPECT_EQ(wrapper.MakeIndirect(f.file), reference);

    PDFObjectArray box;
    box.Add(std::make_unique<PDFObjectInt>(1));
    CPDF_Array array(&box, 68, "FontBBox");
    const PDFObjectReference* arrayReference = array.MakeIndirect(f.file);
    ASSERT_NE(arrayReference, nullptr);
    EXPECT_EQ(arrayReference->GetObjectNumber(), 8u);
    EXPECT_EQ(Written(*f.file.LoadObjByRef(*arrayReference)), "[1]");

    CPDF_Array emptyArray;
    EXPECT_EQ(emptyArray.MakeIndirect(f.file), nullptr);
    EXPECT_EQ(emptyArray.Get_Array(f.file), nullptr);
}

// What a wrapper loads through a reference stays whole after the file lets go of it: the cache
// cleared, or the object replaced by another.
TEST(ObjectWrappers, LoadedObjectsOutliveTheFilesCache)
{
    WrapperFile f;
    const PDFObjectReference page(3, 0);
    const PDFObjectReference box(4, 0);
    CPDF_Dictionary dictionary(page);
    CPDF_Array array(&box, 68, "MediaBox");
    const std::shared_ptr<PDFObjectDictionary> held = dictionary.Get_Dictionary(f.file);
    const std::shared_ptr<PDFObjectArray> heldArray = array.Get_Array(f.file);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(heldArray, nullptr);

    f.file.Clear_Object_Cache();
    f.file.Replace_Object(4, std::make_shared<PDFObjectInt>(1));
    EXPECT_EQ(Written(*held), "<</MediaBox 4 0 R/Parent 2 0 R/Type/Page>>");
    EXPECT_EQ(Written(*heldArray), "[0 0 612 792]");
    // The next call reads what the file holds now.
    EXPECT_NE(dictionary.Get_Dictionary(f.file), held);
    EXPECT_THROW(array.Get_Array(f.file), CObjects_Exception);
}
