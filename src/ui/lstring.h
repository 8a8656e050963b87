/*
 * Names the keys that code uses to look up texts, and declares the loader that fills the
 * dictionary they are looked up in. A constant is handed to LocalizedUtil::T, which searches
 * LocalizedDict for exactly that string. LoadTables must run after the language is set and before
 * the first lookup; until then a lookup logs an error and returns the key itself.
 */
#pragma once
// The game's text keys. Each constant equals its own name, so a key is spelled once and a typo
// fails to compile. The texts live in the language folders: "<lang>/BrioText" (brand texts),
// "<lang>/ScriptText" (texts shown by code) and "<lang>/UIPrefabText" (texts of screen
// elements, keyed by screen and element path).
struct LString {
    // The compiler checks the constant's name where it is used, but not that the literal matches
    // it or that a table defines it. A wrong literal compiles and shows up at run time as the raw
    // key on the screen. Renaming a key therefore means changing the name, the literal and the
    // tables of each language together.
    static constexpr const char* Brio_GameName = "Brio_GameName";
    static constexpr const char* Brio_Slogan = "Brio_Slogan";
    static constexpr const char* Brio_Loading = "Brio_Loading";
    static constexpr const char* GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK =
        "GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK";
    // A numbered key is a key of its own. Lookup compares whole strings, so a missing "_1" text
    // does not fall back to the key without the number.
    static constexpr const char* GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK_1 =
        "GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK_1";
    static constexpr const char* GAMECLIENT_GAMEMODULE_ADDCOIN = "GAMECLIENT_GAMEMODULE_ADDCOIN";
    static constexpr const char* GAMEUI_SHOPITEM_BTNCONSUMABLE = "GAMEUI_SHOPITEM_BTNCONSUMABLE";
    static constexpr const char* UI_BRPASSUI_DOLOGIN = "UI_BRPASSUI_DOLOGIN";
    static constexpr const char* UI_BRPASSUI_DOLOGIN_1 = "UI_BRPASSUI_DOLOGIN_1";
    static constexpr const char* UI_BRPASSUI_DOREGISTER = "UI_BRPASSUI_DOREGISTER";
    static constexpr const char* UI_BRPASSUI_DOREGISTER_1 = "UI_BRPASSUI_DOREGISTER_1";
    static constexpr const char* UI_BRPASSUI_DOREGISTER_2 = "UI_BRPASSUI_DOREGISTER_2";
    static constexpr const char* UI_BRPASSUI_DOREGISTER_3 = "UI_BRPASSUI_DOREGISTER_3";
    static constexpr const char* UI_BUYPROPDIALOG_BTNOK = "UI_BUYPROPDIALOG_BTNOK";
    // A constant does not tell how many arguments its text takes. If the text asks for more than
    // the caller passes, the placeholder stays visible and an error is logged; surplus arguments
    // are ignored without a message. Check the tables of each language before changing the
    // arguments at a call.
    static constexpr const char* UI_BUYPROPDIALOG_ONUISHOWARGS = "UI_BUYPROPDIALOG_ONUISHOWARGS";
    static constexpr const char* UI_BUYPROPDIALOG_ONUISHOWARGS_1 =
        "UI_BUYPROPDIALOG_ONUISHOWARGS_1";
    static constexpr const char* UI_BUYPROPDIALOG_ONUISHOWARGS_2 =
        "UI_BUYPROPDIALOG_ONUISHOWARGS_2";
    static constexpr const char* UI_CELLADDDIALOG_CONTENT_BG_TITLE =
        "UI_CELLADDDIALOG_CONTENT_BG_TITLE";
    static constexpr const char* UI_COIN_NOT_ENOUGH = "UI_COIN_NOT_ENOUGH";
    static constexpr const char* UI_GAMEBOARD_BTNMAGIC = "UI_GAMEBOARD_BTNMAGIC";
    static constexpr const char* UI_GAMEBOARD_BTNREVOKE = "UI_GAMEBOARD_BTNREVOKE";
    static constexpr const char* UI_GAMEBOARD_SPAWNBLOCK = "UI_GAMEBOARD_SPAWNBLOCK";
    static constexpr const char* UI_GAMEWINDIALOG_ONUISHOW = "UI_GAMEWINDIALOG_ONUISHOW";
    static constexpr const char* UI_GET_ITEM_SUCCESS = "UI_GET_ITEM_SUCCESS";
    static constexpr const char* UI_GUIDEDIALOG_ONUISHOWARGS = "UI_GUIDEDIALOG_ONUISHOWARGS";
    static constexpr const char* UI_GUIDEDIALOG_ONUISHOWARGS_1 = "UI_GUIDEDIALOG_ONUISHOWARGS_1";
    static constexpr const char* UI_GUIDEDIALOG_ONUISHOWARGS_2 = "UI_GUIDEDIALOG_ONUISHOWARGS_2";
    static constexpr const char* UI_GUIDEDIALOG_ONUISHOWARGS_3 = "UI_GUIDEDIALOG_ONUISHOWARGS_3";
    // Numbers need not start at 1 or run without gaps, so do not build these keys by counting.
    static constexpr const char* UI_LOCALIZATIONBOARD_ONUISHOW_6 =
        "UI_LOCALIZATIONBOARD_ONUISHOW_6";
    // The spelling LUCKEY is part of the key and differs from the LUCKYTURN keys below. Correcting
    // it here alone would break the lookup.
    static constexpr const char* UI_LUCKEYDIALOG_ONUISHOWARGS_1 = "UI_LUCKEYDIALOG_ONUISHOWARGS_1";
    static constexpr const char* UI_LUCKEYDIALOG_ONUISHOWARGS_2 = "UI_LUCKEYDIALOG_ONUISHOWARGS_2";
    static constexpr const char* UI_LUCKEYDIALOG_ONUISHOWARGS_3 = "UI_LUCKEYDIALOG_ONUISHOWARGS_3";
    static constexpr const char* UI_LUCKYTURNDIALOG_BTNADS = "UI_LUCKYTURNDIALOG_BTNADS";
    static constexpr const char* UI_LUCKYTURNDIALOG_REFRESHINFO = "UI_LUCKYTURNDIALOG_REFRESHINFO";
    static constexpr const char* UI_LUCKYTURNUPGRADEDIALOG_BTNOK =
        "UI_LUCKYTURNUPGRADEDIALOG_BTNOK";
    static constexpr const char* UI_LUCKYTURNUPGRADEDIALOG_BTNOK_1 =
        "UI_LUCKYTURNUPGRADEDIALOG_BTNOK_1";
    static constexpr const char* UI_LUCKYTURNUPGRADEDIALOG_BTNOK_2 =
        "UI_LUCKYTURNUPGRADEDIALOG_BTNOK_2";
    static constexpr const char* UI_MAINBOARD_BTNADDDIAMOND = "UI_MAINBOARD_BTNADDDIAMOND";
    static constexpr const char* UI_PIGGYBANKDIALOG_TEXT_3 = "UI_PIGGYBANKDIALOG_TEXT_3";
    static constexpr const char* UI_PROGRESS_FAILED = "UI_PROGRESS_FAILED";
    static constexpr const char* UI_REDEEMCODEDIALOG_BTNOK = "UI_REDEEMCODEDIALOG_BTNOK";
    static constexpr const char* UI_SIGNITEM_SETORIGIN = "UI_SIGNITEM_SETORIGIN";
    static constexpr const char* UI_TIMELIMITGIFTDIALOG_TXT_TIME =
        "UI_TIMELIMITGIFTDIALOG_TXT_TIME";
    static constexpr const char* UI_TURNITEM_SETDATA = "UI_TURNITEM_SETDATA";
    static constexpr const char* UI_TURNITEM_SETDATA_1 = "UI_TURNITEM_SETDATA_1";
    static constexpr const char* UI_WALLPAPERDIALOG_ONUISHOWARGS =
        "UI_WALLPAPERDIALOG_ONUISHOWARGS";
    static constexpr const char* UTILITY_CHECKUPDATETIMER = "UTILITY_CHECKUPDATETIMER";
    static constexpr const char* UTILITY_CHECKUPDATETIMER_1 = "UTILITY_CHECKUPDATETIMER_1";
    // Lookup is case-sensitive, so these mixed-case keys must be written in the tables exactly as
    // here; an upper-case form would be a different key.
    static constexpr const char* ShopDialog_Content_BG_Title = "ShopDialog_Content_BG_Title";
    static constexpr const char* WaitingDialog_Content_Text = "WaitingDialog_Content_Text";
    static constexpr const char* LocalizationBoard_Title = "LocalizationBoard_Title";
    static constexpr const char* LocalizationBoard_Hint = "LocalizationBoard_Hint";
    static constexpr const char* LocalizationBoard_BtnZh = "LocalizationBoard_BtnZh";
    static constexpr const char* LocalizationBoard_BtnZht = "LocalizationBoard_BtnZht";
    static constexpr const char* LocalizationBoard_BtnEn = "LocalizationBoard_BtnEn";
    // The three tables share one flat dictionary, so a prefix does not separate keys. If two
    // tables define the same key, the one loaded later supplies the text for each use of it.
    static constexpr const char* Common_Btn_OK = "Common_Btn_OK";
    static constexpr const char* Common_Btn_Back = "Common_Btn_Back";
    static constexpr const char* Common_Btn_Play = "Common_Btn_Play";
    static constexpr const char* Common_Settings = "Common_Settings";
    static constexpr const char* Common_Music = "Common_Music";
    static constexpr const char* Common_Sound = "Common_Sound";
    static constexpr const char* Common_Coins = "Common_Coins";

    // The three tables of the current language, in this order (later ones win on a shared key).
    static void LoadTables();
};
