#pragma once

// Small PDF arrays the benchmarks build their functions and colour spaces from.
#include <initializer_list>
#include <memory>

#include "engine/objects/syntax/PDF_Objects.h"

namespace ZelkBench {

inline std::unique_ptr<Zelk::PDFObjectArray> Numbers(std::initializer_list<float> values)
{
    auto array = std::make_unique<Zelk::PDFObjectArray>();
    for (float v : values)
        array->Add(std::make_unique<Zelk::PDFObjectReal>(v));
    return array;
}

inline std::unique_ptr<Zelk::PDFObjectArray> Names(std::initializer_list<const char*> names)
{
    auto array = std::make_unique<Zelk::PDFObjectArray>();
    for (const char* name : names)
        array->Add(std::make_unique<Zelk::PDFObjectName>(name));
    return array;
}

} // namespace ZelkBench
