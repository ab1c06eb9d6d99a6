<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>Unwrap</name>
    <message>
        <source>Conversion progress</source>
        <translation>Ход преобразования</translation>
    </message>
    <message>
        <source>Join every line</source>
        <translation>Склеивать все строки</translation>
    </message>
    <message>
        <source>Keep paragraphs</source>
        <translation>Сохранять абзацы</translation>
    </message>
    <message>
        <source>Keep paragraphs, join split words</source>
        <translation>Сохранять абзацы, склеивать перенесённые слова</translation>
    </message>
    <message>
        <source>Unwrap clipboard text</source>
        <translation>Склеить текст в буфере обмена</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Текстовые файлы (*.txt)</translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Wrote %1</source>
        <translation>Записан файл %1</translation>
    </message>
    <message>
        <source>Failed on %1: %2</source>
        <translation>Ошибка в файле %1: %2</translation>
    </message>
    <message>
        <source>Open the output</source>
        <translation>Открыть результат</translation>
    </message>
    <message>
        <source>Show it in its folder</source>
        <translation>Показать в папке</translation>
    </message>
</context>
</TS>
