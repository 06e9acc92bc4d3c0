// The version in the file itself. The host loads libventaro.so by that name
// and looks up get_providers only, so on a site unit the way to tell which
// build is installed is `strings libventaro.so | grep '^ventaro version'`.
// `used` keeps the text although nothing in the library reads it.
namespace {
[[gnu::used]] constexpr char kVersionTag[] = "ventaro version " VENTARO_VERSION;
}  // namespace
