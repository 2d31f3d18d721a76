#pragma once
// Binds an export of a run-time library through its one declaration (the export
// structs of src/platform/win32): the only place a resolved address changes type.
#include <QLibrary>

namespace corvane {

template <class Export>
typename Export::Fn bindExport(QLibrary &library)
{
    return reinterpret_cast<typename Export::Fn>(library.resolve(Export::name));
}

} // namespace corvane
