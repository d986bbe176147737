// Every key of the preference store, one named constant each.
//
// Screens use these names instead of spelling keys, so a typo is a compile
// error rather than a silently separate value. The comment gives the type each
// key is written with; "WINAMT" is written with more than one type and a read
// with another type yields the reader's default.
#pragma once

#include <string_view>

namespace core::pref_keys {

inline constexpr std::string_view kPID = "PID";                  // string: backend player id
inline constexpr std::string_view kPavixLogin = "pavixlogin";    // int: 1 = logged in
inline constexpr std::string_view kGName = "g_name";             // string: registration name
inline constexpr std::string_view kN = "N";                      // string: room display name
inline constexpr std::string_view kPlayerName = "PlayerName";    // string
inline constexpr std::string_view kPlayerEmail = "PlayerEmail";  // string
inline constexpr std::string_view kPlayerPhone = "PlayerPhone";  // string
inline constexpr std::string_view kGEmail = "g_email";           // string: for the payment page
inline constexpr std::string_view kPhone = "phone";              // string: for the payment page
inline constexpr std::string_view kPicName = "pic_name";         // string
inline constexpr std::string_view kPicUrl = "pic_url";           // string
inline constexpr std::string_view kReferCode = "ReferCode";      // int
inline constexpr std::string_view kSignupBonus = "SignupBonus";  // int
inline constexpr std::string_view kReferBonus = "ReferBonus";    // int: paid per invited sign-up
inline constexpr std::string_view kGameName = "GameName";        // string: site name
inline constexpr std::string_view kMW = "MW";                    // int: minimum withdrawal
inline constexpr std::string_view kBotWinPer = "bot_win_per";    // int
inline constexpr std::string_view kComm = "Comm";                // float: commission per cent
inline constexpr std::string_view kBank2 = "Bank2";              // string: "1" just saved
inline constexpr std::string_view kGamesPlayed = "GamesPlayed";  // int
inline constexpr std::string_view kGameRated = "GameRated";      // int
inline constexpr std::string_view kEN = "EN";                    // int: entry fee
inline constexpr std::string_view kWINAMT = "WINAMT";            // int, float or string
inline constexpr std::string_view kWINAMT2 = "WINAMT2";          // int
inline constexpr std::string_view kRoomID = "RoomID";            // string
// string: the room of an online game this device has not finished (a restart goes back in)
inline constexpr std::string_view kResumeRoom = "ResumeRoom";
inline constexpr std::string_view kResumeTable = "ResumeTable";  // string: that table, as JSON
inline constexpr std::string_view kCID = "CID";                  // string: challenge id
// string: ids of the player's accepted challenges already announced ("12,40")
inline constexpr std::string_view kChallengesTold = "ChallengesTold";
inline constexpr std::string_view kCoins = "Coins";            // int: whole rupees
inline constexpr std::string_view kGameTimer = "GameTimer";    // int
inline constexpr std::string_view kBank = "Bank";              // string: "YES" / "NO"
inline constexpr std::string_view kHN = "HN";                  // string: account holder
inline constexpr std::string_view kAN = "AN";                  // string: account number (secret)
inline constexpr std::string_view kIFSC = "IFSC";              // string
inline constexpr std::string_view kTotalWin = "total_win";     // int
inline constexpr std::string_view kGamePlayed = "GamePlayed";  // int: backend's count
inline constexpr std::string_view kRefrelCoin = "refrelCoin";  // string
inline constexpr std::string_view kLogin = "login";            // string: "YES"
inline constexpr std::string_view kSteps = "Steps";            // int
inline constexpr std::string_view kVIB = "VIB";                // int: never written
inline constexpr std::string_view kLoggedType = "LoggedType";  // string: never written
inline constexpr std::string_view kReferralCode = "referral_code";         // string: never written
inline constexpr std::string_view kEnableSounds = "EnableSounds";          // int: 1 = off
inline constexpr std::string_view kEnableVibrations = "EnableVibrations";  // int: 1 = off
inline constexpr std::string_view kEnableNotifications = "EnableNotifications";  // int: 1 = off
inline constexpr std::string_view kEnableFriendsRequestes = "EnableFriendsRequestes";  // int
inline constexpr std::string_view kEnablePrivateRoomRequestes = "EnablePrivateRoomRequestes";
// Kept by the login: the session token the backend gave (secret: never logged,
// only through platform::MaskSecret), and this device's random identifier.
inline constexpr std::string_view kSessionToken = "session_token";  // string
inline constexpr std::string_view kDeviceToken = "device_token";    // string
// Settlement requests of finished games not yet answered (backend::SettlementOutbox).
inline constexpr std::string_view kSettlementOutbox = "settlement_outbox";  // string: JSON
// The mode the last details answer named: "real", "practice" or "" (core/app_mode.h).
inline constexpr std::string_view kAppMode = "AppMode";  // string

}  // namespace core::pref_keys
