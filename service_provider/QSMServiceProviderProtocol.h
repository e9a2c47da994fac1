#pragma once

// What the Services provider program offers on the D-Bus session bus, and the messages it answers
// with. An empty message means the request was carried out.
namespace QSMServiceProviderProtocol {

inline constexpr auto ObjectPath = "/QSMServiceProvider";
inline constexpr auto Interface = "Inkhollow.QSMServiceProvider";
inline constexpr auto WordCountSelectedTextService = "wordCountSelectedTextService";
inline constexpr auto WatchTheTextFileService = "watchTheTextFileService";

// The program, also started from a client's own directory when the bus cannot activate it.
inline constexpr auto ProgramName = "quillsum-services";

inline constexpr auto FailedToReadTextMessage = "Quillsum failed to read retrieve text.";
inline constexpr auto FailedToRetrieveFileURLsMessage = "Quillsum failed to retrieve file urls.";
inline constexpr auto FailedToValidateFileURLsMessage = "Quillsum failed to validate file urls.";

} // namespace QSMServiceProviderProtocol
