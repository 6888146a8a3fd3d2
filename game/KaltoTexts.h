// The keys of every text the game shows. The texts themselves are in the catalogue (po/en.po
// for English, one .po file a language), looked up by these keys; the code names a text by its
// id only.
#pragma once
#include <cstdint>

// A single list of id and key pairs from which other code is generated: whatever macro is passed
// as X is expanded once per row, in row order. The enum below takes the first argument of each
// row, and an expansion taking the second would give the keys in the same order, so ids and keys
// cannot drift apart. Each row but the last must end in a backslash, and a line comment inside the
// list would swallow the rows after it, because lines are joined before comments are removed.
#define KALTO_TEXT_KEYS(X) \
    X(KT_MENU_VERSION, "menu.version") \
    X(KT_MENU_TITLE, "menu.title") \
    X(KT_MENU_ONE_PLAYER, "menu.one_player") \
    X(KT_MENU_TWO_PLAYERS, "menu.two_players") \
    X(KT_MENU_HIGH_SCORE, "menu.high_score") \
    X(KT_MENU_GAME_RULES, "menu.game_rules") \
    X(KT_MENU_MUSIC_VOLUME, "menu.music_volume") \
    X(KT_DIFFICULTY_TITLE, "difficulty.title") \
    X(KT_LEVEL_EASY, "level.easy") \
    X(KT_LEVEL_MEDIUM, "level.medium") \
    X(KT_LEVEL_HARD, "level.hard") \
    X(KT_LEVEL_EXPERT, "level.expert") \
    X(KT_PLACE_TITLE, "place.title") \
    X(KT_PLACE_GRASS, "place.grass") \
    X(KT_PLACE_SAND, "place.sand") \
    X(KT_PLACE_BENCH, "place.bench") \
    X(KT_PLACE_PONTOON, "place.pontoon") \
    X(KT_PLACE_ROCK, "place.rock") \
    X(KT_RULES_PAGE1, "rules.page1") \
    X(KT_RULES_PAGE2, "rules.page2") \
    X(KT_RULES_PAGE3, "rules.page3") \
    X(KT_RULES_PAGE4, "rules.page4") \
    X(KT_RULES_PAGE5, "rules.page5") \
    X(KT_RULES_PAGE6, "rules.page6") \
    X(KT_RULES_PAGE7, "rules.page7") \
    X(KT_RULES_ABAPA_PAGE6, "rules.abapa.page6") \
    X(KT_RULES_ABAPA_PAGE7, "rules.abapa.page7") \
    X(KT_RULES_PAGE8, "rules.page8") \
    X(KT_RULES_PAGE_NUMBER, "rules.page_number") \
    X(KT_HIGH_SCORE_TITLE, "high_score.title") \
    X(KT_HIGH_SCORE_RANK1, "high_score.rank1") \
    X(KT_HIGH_SCORE_RANK2, "high_score.rank2") \
    X(KT_HIGH_SCORE_RANK3, "high_score.rank3") \
    X(KT_HIGH_SCORE_RANK4, "high_score.rank4") \
    X(KT_HIGH_SCORE_RANK5, "high_score.rank5") \
    X(KT_END_WON_SCORES, "end.won_scores") \
    X(KT_END_ENTER_NAME, "end.enter_name") \
    X(KT_END_NAME_CHAR, "end.name_char") \
    X(KT_END_NEW_RECORD, "end.new_record") \
    X(KT_END_DRAW, "end.draw") \
    X(KT_END_YOU_WON, "end.you_won") \
    X(KT_END_YOU_LOST, "end.you_lost") \
    X(KT_END_PLAYER_ONE_WON, "end.player_one_won") \
    X(KT_END_PLAYER_TWO_WON, "end.player_two_won") \
    X(KT_END_SCORE, "end.score") \
    X(KT_END_NO_RECORD_TAKEN_BACK, "end.no_record_taken_back") \
    X(KT_END_NO_RECORD_HINT, "end.no_record_hint") \
    X(KT_END_LEVEL, "end.level") \
    X(KT_BOARD_TABLES, "board.tables") \
    X(KT_SCORE_PLAYER_ONE, "score.player_one") \
    X(KT_SCORE_PLAYER_TWO, "score.player_two") \
    X(KT_SCORE_YOU, "score.you") \
    X(KT_SCORE_COMPUTER, "score.computer") \
    X(KT_SCORE_WINNER, "score.winner") \
    X(KT_QUESTION_END_GAME_1, "question.end_game.1") \
    X(KT_QUESTION_END_GAME_2, "question.end_game.2") \
    X(KT_QUESTION_RESTORE_1, "question.restore.1") \
    X(KT_QUESTION_RESTORE_2, "question.restore.2") \
    X(KT_QUESTION_QUIT_1, "question.quit.1") \
    X(KT_QUESTION_QUIT_2, "question.quit.2") \
    X(KT_QUESTION_REMAINING_HEAD, "question.remaining.head") \
    X(KT_QUESTION_REMAINING_LEFT, "question.remaining.left") \
    X(KT_QUESTION_REMAINING_2, "question.remaining.2") \
    X(KT_REPETITION_HEAD, "repetition.head") \
    X(KT_REPETITION_2, "repetition.2") \
    X(KT_REPETITION_ABAPA_HEAD, "repetition.abapa.head") \
    X(KT_REPETITION_ABAPA_2, "repetition.abapa.2") \
    X(KT_BUTTON_OK, "button.ok") \
    X(KT_BUTTON_YES, "button.yes") \
    X(KT_BUTTON_NO, "button.no") \
    X(KT_BUTTON_CANCEL, "button.cancel") \
    X(KT_VOLUME_TITLE, "volume.title") \
    X(KT_VOLUME_VALUE, "volume.value") \
    X(KT_WINDOW_TITLE, "window.title") \
    X(KT_NOTICE_CAPTION, "notice.caption") \
    X(KT_NOTICE_ROTATED, "notice.rotated") \
    X(KT_ERROR_CAPTION, "error.caption") \
    X(KT_ERROR_LOAD, "error.load") \
    X(KT_NOTICE_ALREADY_RUNNING, "notice.already_running") \
    X(KT_END_REPLAY, "end.replay") \
    X(KT_REPLAY_MOVE, "replay.move") \
    X(KT_NOTICE_BAD_RECORD, "notice.bad_record") \
    X(KT_NOTICE_GAME_KEPT, "notice.game_kept") \
    X(KT_NOTICE_GAME_NOT_KEPT, "notice.game_not_kept")

// Ids count up from 0 in row order, so KT_COUNT equals the number of rows, 84 here, and inserting
// or moving a row renumbers those after it. Arithmetic on ids holds only within unbroken runs:
// KT_LEVEL_EASY is 8, and adding 2 gives KT_LEVEL_HARD, 10. The rules pages are not such a run:
// KT_RULES_PAGE1 is 18, but adding 7 gives KT_RULES_ABAPA_PAGE6, 25, while KT_RULES_PAGE8 is 27.
enum EKaltoText : uint16_t
{
// Keeps the id and drops the key. The comma belongs to this macro because the rows carry no
// separator of their own.
#define KALTO_TEXT_ID(id, key) id,
    // The last row's expansion already ends in a comma, which separates it from KT_COUNT, so none
    // is written here.
    KALTO_TEXT_KEYS(KALTO_TEXT_ID)
#undef KALTO_TEXT_ID
    KT_COUNT
};
