#pragma once

// The common base of the GUI's singletons (the command registry, the ribbon builder, the font
// catalogue). Instance builds the one object on first use; the object lives until the process ends,
// and a construction that throws leaves it unbuilt, so the next call tries again.
namespace Zelk::App {

template <class T> class Singleton
{
public:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() = default;

    static T& Instance()
    {
        static T instance;
        return instance;
    }
};

} // namespace Zelk::App
