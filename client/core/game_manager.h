// The game state: the one record every screen of a device reads and writes.
//
// Whatever must survive a scene change lives here: the local player and the
// wallet figures, the chosen table, the opponents and computer-played seats,
// the seats of the running Ludo game, and references that one screen
// registers for another. It has no behaviour beyond its defaults and two
// reset operations; the screens fill it. It is used only on the main loop.
//
// The app has one, reached through Instance(); tests that simulate several
// devices in one process construct one per device. References to screens are
// Registered<T> (see screen_refs.h): a screen that has gone reads as nullptr.
//
// Money fields are whole rupees as integers (the balance included).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app_mode.h"
#include "core/game_enums.h"
#include "core/money.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "core/screen_refs.h"

namespace core {

class GameManager {
 public:
  // Number of opponent slots (the other three seats of a four-seat table).
  static constexpr int kOpponentSlots = 3;

  GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  // The app's record, created on first use and never replaced.
  static GameManager& Instance();

  // Prepares the record for a new matchmaking attempt: opponents and per-room
  // counters go back to their start; the local player, the chosen table, the
  // bot lists, requiredPlayers and playerObjects are left as they are.
  void resetAllData();
  // Restarts the turn clock.
  void resetTurnVariables();

  // --- Local player and wallet
  std::string nameMy;
  Image avatarMy;
  Rupees TotalCoins = 0;  // spendable balance, from the details answer
  Rupees winCoins = 0;    // withdrawable winnings ("wincoin"), from the details answer
  AppMode appMode = AppMode::kUnknown;  // what this run's details said (core/app_mode.h)
  Rupees playertotalplayedamount = 0;
  Rupees playertotalwinamount = 0;
  std::string holdername;
  std::string ac_no;  // account number: pass through platform::MaskSecret before logging
  std::string ifsc;
  std::string bankname;
  MyPlayerData myPlayerData;

  // --- What the player chose to play
  MyGameType type = MyGameType::TwoPlayer;
  MyGameSubType Subtype = MyGameSubType::PrivateTwoPlayer;
  MyGameMode mode = MyGameMode::Classic;
  bool classicMode = false;  // classic variant ("Ludo Classic")
  bool isSkillMode =
      false;  // skill variant, turn-limited ("Ludo Skill"); both false: timer variant
  bool isHancricket = false;
  bool isLeague = false;
  bool isLeagefirstgame = false;
  std::string league_id;
  int leagechances = 0;
  std::string Leagueprizepool;  // prize pool text of the league
  Rupees previousprizepool = 0;
  Rupees payoutCoins = 0;  // entry fee (stake) of the chosen table
  Rupees firstplaceprize = 0;
  Rupees secondplaceprize = 0;
  std::int64_t Challangeid = 0;
  bool JoinedByID = false;
  int tableNumber = 0;
  bool offlineMode = false;
  bool isLocalMultiplayer = false;
  bool isLocalPLay = false;
  bool isPlayingWithComputer = false;
  std::string GameScene = "SoccerScene";
  bool gameSceneStarted = false;  // guards a second load of the game scene
  bool roomOwner = false;

  // --- Matchmaking, opponents and computer-played seats
  int requiredPlayers = 4;
  int currentPlayersCount = 0;
  int readyPlayers = 0;
  int readyPlayersCount = 1;  // the local player counts as ready
  int firstPlayerInGame = 0;
  // Opponent slots 0..2; an empty id marks a free slot.
  std::vector<std::string> opponentsNames;
  std::vector<std::string> opponentsIDs;
  std::vector<Image> opponentsAvatars;
  std::vector<int> opponentsAvatarsIndex;
  std::string Name1;
  std::string Name2;
  std::string Name3;
  std::vector<std::string> botsName;
  std::vector<std::string> botsImage;
  std::vector<std::string> botid;
  int bot1id = 0;
  std::vector<std::string> leaguebotsName;
  std::vector<int> botDiceValues;
  std::vector<double> botDelays;  // seconds
  Image avatarOpponent;
  bool opponentDisconnected = false;
  std::string invitationID;

  // --- The running Ludo game
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;  // seat order
  std::shared_ptr<PlayerObject> currentPlayer;
  int myPlayerIndex = 0;
  bool isMyTurn = false;
  bool diceShot = false;
  bool needToKillOpponentToEnterHome = false;
  double playerTime = 20.0;  // seconds per turn
  int cueTime = 0;
  int myTurnCount = 0;
  int opponentTurncount = 0;
  int totalTurnCount = 12;
  int BotScore = 0;
  bool CountedSkip = false;
  bool stopTimer = false;
  bool Historycalled = false;
  Ref<ludo::IMiniGame> miniGame;
  int IntelPlayerBot = 0;
  int BotMoves1 = 100;  // 100: no capturing dice value found
  int BotMoves2 = 100;
  int BotMoves3 = 100;
  bool MadeLocalMove = false;

  // --- Registered controllers and screen elements
  Ref<match::IRoomController> playfabManager;  // the room controller (PlayFabManager)
  Ref<match::ControlAvatars> controlAvatars;
  Ref<match::ConnectionLostController> connectionLost;
  ScreenObject matchPlayerObject;
  ScreenObject backButtonMatchPlayers;
  ScreenObject MatchPlayersCanvas;
  ScreenObject dialog;  // insufficient-balance dialog
  ScreenObject dialogFails;
  ScreenObject objectGame;
  ScreenObject dialogNew;
  ScreenObject easyLoginDialog;

  // --- Other flags
  int notice = 0;  // 1 once the home notice was shown in this run
  // Set by the game-finish window's "Play again": the menu, when it opens, starts the same
  // table (kind and stake) again through its usual checks, then clears it.
  bool playAgain = false;
  // A recorded game the room service would not take back after a restart: its room and
  // stake, until the home screen has told the player how it ended.
  std::string endedGameRoom;
  Rupees endedGameStake = 0;

  // --- Written but read by no feature
  int MyScore = 0;
  bool FailedtoCreateRoom = false;
  int bot2id = 0;
  int bot3id = 0;
  bool quickmodeMode = false;
  bool isPrivateLudoCheck = false;
  bool isHancricketPlayAgain = false;
  std::string privateRoomID;
  bool WonBySkip = false;
  bool wasFault = false;
  bool logged = false;
  Rupees coinsCount = 0;
  bool inviteFriendActivated = false;
  ScreenObject Links;
  Ref<home::InitMenuScript> initMenuScript;
  ScreenObject tablesCanvas;
  ScreenObject reconnectingWindow;
  ScreenObject dropdownButton;
  ScreenObject FacebookLinkButton;
  ScreenObject dialogFailed;
  ScreenObject dialogNoPlayers;
  ScreenObject easyLogin;
  ScreenObject dialogPlayer;
  ScreenObject easyWalletDialog;
  ScreenObject coinsTextMenu;
  ScreenObject coinsTextShop;
  ScreenObject saveButton;

 private:
  void EmptyOpponentSlots();
};

}  // namespace core
