// tabwell_core is the sum of the subsystem libraries; this unit only gives the archive a member of its own.
namespace tabwell::detail {
const char* CoreVersion()
{
    return "0.1.0";
}
} // namespace tabwell::detail
