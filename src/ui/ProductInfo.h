#pragma once
// Who makes Lumadeck and how to reach them: the texts of the Info dialog and its links.
namespace lumadeck::product {

inline constexpr char Name[] = "Lumadeck";
inline constexpr char Version[] = "2.1";
inline constexpr char Author[] = "Lumadeck-Team";
// Host name only: the web link puts "http://" in front.
inline constexpr char WebHost[] = "lumadeck.example.org";
// Address only: the mail link puts "mailto:" in front.
inline constexpr char MailAddress[] = "info@lumadeck.example.org";
// The author's logo, 256 x 64 pixels (generated into help/pages/).
inline constexpr char LogoFile[] = "lumadeck-logo.png";

} // namespace lumadeck::product
