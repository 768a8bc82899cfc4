#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

// Text, number, time and month routines shared by the programs.

// "ss", "mm:ss" or "hh:mm:ss" to seconds (a part that is not a number counts 0).
int TimeTextToSeconds(const QString &text);
// "hh:mm:ss"; hours of 100 and more print in full; negative input gives "00:00:00".
QString SecondsToTimeText(qint64 seconds);
// A time of day; 0 and below give 00:00:00. Raises AppError for 24 hours and more.
QTime SecondsToTime(qint64 seconds);
// Rounds a duration up to whole minutes; 0 and below give 0. Raises like SecondsToTime.
qint64 RoundUpToMinute(qint64 seconds);
// Replaces every occurrence of oldText (case-sensitive) left to right; replaced text is not scanned again.
QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText);

// Trimmed text is not empty and holds only the digits 0 to 9.
bool IsDigits(const QString &text);
// A line number as lines are looked up by: trimmed and in lower case; a number without
// its leading zeros ("05" and "5" are one line). Numbers of more than 18 digits stay text.
QString LineNumberKey(const QString &line);
// 1-based position of sub in text from start (1 = plain search); 0 when absent.
int PosFrom(const QString &sub, const QString &text, int start);
// The n-th (from 1) field of text split at delimiter; empty when missing.
QString GetField(const QString &text, QChar delimiter, int n);
// The digits of text in order, trimmed; result keeps its value when there are none.
void DigitsOnly(const QString &text, QString &result);
// As DigitsOnly, also keeping "." and ",".
void NumberCharsOnly(const QString &text, QString &result);
// Number of positions at which sub starts (overlapping matches count).
int CountOccurrences(const QString &text, const QString &sub);
// "марта" (genitive) or "Март" for "3" / "03". Raises AppError for anything but 1 to 12.
QString MonthName(const QString &monthText, bool genitive);
// "%.2f GB" / "MB" / "KB" or "N Byte(s)".
QString FormatSize(qint64 bytes);
// The fields of text split at any of the delimiter characters, upper-cased, from last to first.
void SplitToUpperList(const QString &text, const QString &delimiters, QStringList &list);
// path with a trailing '/' (the folder separator of this platform).
QString IncludeBackslash(const QString &path);
QString ExcludeBackslash(const QString &path);
// Trims blanks, then removes one trailing ch.
void TrimTrailingChar(QString &text, QChar ch);
// Shortens text by n characters.
void DropLastChars(QString &text, int n);
// A class name as texts and stored keys show it: without its namespace
// ("browsing::TfrmMain" gives "TfrmMain").
QString BareClassName(const char *className);

// Saturday or Sunday.
bool IsWeekend(const QDate &date);
// First and last day of the month of date (today for an invalid date).
void MonthBounds(const QDate &date, QDate &first, QDate &last);
// Halves and more round up; otherwise to the nearest, ties (negative only) to even.
double RoundHalfUp(double x);
// amount as money with four decimals, rounded to whole units by RoundHalfUp.
double RoundMoneyHalfUp(double amount);
// A value as money: rounded to four decimals.
double ToMoney(double amount);
