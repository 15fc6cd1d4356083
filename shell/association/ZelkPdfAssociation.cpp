// zelkpdf-association register FOLDER | unregister | set | restore | query: the program's PDF
// association as the setup program makes it, through the exports of libfennick.so (loaded from
// the class libraries' folder beside bin/). query prints "associated" or "not associated" and
// exits 0 or 1; the others exit 0; a wrong call or a module that cannot be loaded exits 2.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "shell/association/Fennick.h"

namespace {

int Usage()
{
    std::fputs("usage: zelkpdf-association register FOLDER | unregister | set | restore | query\n", stderr);
    return 2;
}

template <typename Function> Function Export(void* module, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(module, name));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string_view command = argv[1];
    const bool register_ = command == "register";
    if (register_ ? argc != 3 : argc != 2)
        return Usage();
    if (!register_ && command != "unregister" && command != "set" && command != "restore" &&
        command != "query")
        return Usage();

    const std::string library = Zelk::Com::ClassLibraryFolder() + "/libfennick.so";
    void* module = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "zelkpdf-association: %s\n", ::dlerror());
        return 2;
    }
    int status = 0;
    if (register_) {
        if (auto function = Export<RegisterApplicationFunction>(module, "RegisterApplication"))
            function(Zelk::Platform::AnsiToWide(argv[2]).c_str());
    } else if (command == "unregister") {
        if (auto function = Export<UnRegisterApplicationFunction>(module, "UnRegisterApplication"))
            function();
    } else if (command == "set") {
        if (auto function = Export<SetAssociationFunction>(module, "SetAssociation"))
            function();
    } else if (command == "restore") {
        if (auto function = Export<RestoreAssociationFunction>(module, "RestoreAssociation"))
            function();
    } else if (auto function = Export<IsAssociatedFunction>(module, "IsAssociated")) {
        const bool associated = function();
        std::puts(associated ? "associated" : "not associated");
        status = associated ? 0 : 1;
    } else {
        status = 2;
    }
    ::dlclose(module);
    return status;
}
