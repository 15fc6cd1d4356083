#pragma once

// One LibreOffice converter for the whole test program: its profile is made once, on the first
// conversion, which is what makes that one slow.
#include <gtest/gtest.h>

#include <memory>

#include "app/operations/core/OfficeConverter.h"

namespace ZelkTest {

class OfficeEnvironment : public ::testing::Environment
{
public:
    static Zelk::App::PDFUtilities* Converter() { return s_converter.get(); }
    void SetUp() override { s_converter = Zelk::App::PDFUtilities::Create(); }
    void TearDown() override { s_converter.reset(); }

private:
    static inline std::unique_ptr<Zelk::App::PDFUtilities> s_converter;
};

inline const ::testing::Environment* const kOfficeEnvironment =
    ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

} // namespace ZelkTest
