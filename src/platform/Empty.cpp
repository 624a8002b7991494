// Placeholder translation unit for a core area that has no sources yet.
namespace tabwell::platform::detail {
int EmptyAreaAnchor = 0;
}
