#pragma once
// The program's version and the project's contact address (About box,
// --version).

inline constexpr const char* kWrenlixVersion = "0.3.1";
inline constexpr const char* kWrenlixContact = "maintainers@wrenlix.org";
