import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { commandPacket, keys, languageFor, LANGUAGES, percent, setLanguage, t } from "../../pages/tessavine/lib/i18n.js";

test("every language has every text", () => {
    const english = keys("en").sort();
    for (const { code } of LANGUAGES)
        assert.deepEqual(keys(code).sort(), english, code);
});

test("placeholders are kept in every translation", () => {
    for (const key of keys("en")) {
        const wanted = (t(key, {}, "en").match(/\{\w+\}/g) || []).sort();
        for (const { code } of LANGUAGES)
            assert.deepEqual((t(key, {}, code).match(/\{\w+\}/g) || []).sort(), wanted, code + " " + key);
    }
});

test("texts fill their parameters and fall back to the key", () => {
    assert.equal(t("home.serial", { serial: "M1" }, "en"), "Serial M1");
    assert.equal(t("no.such.text", {}, "fr"), "no.such.text");
});

test("locales choose a language and its command packet", () => {
    assert.equal(languageFor("zh-CN"), "zh");
    assert.equal(languageFor("fr-BE"), "fr");
    assert.equal(languageFor("de-DE"), "en");
    assert.equal(commandPacket("zh"), "Default");
    assert.equal(commandPacket("en"), "DefaultEn");
    assert.equal(commandPacket("fr"), "DefaultFr");
    assert.equal(setLanguage("xx"), false);
});

test("percentages are whole, kept within 0 to 100 and written as each language does", () => {
    assert.equal(percent(41.6, "en"), "42%");
    assert.equal(percent(150, "zh"), "100%");
    assert.equal(percent(-3, "en"), "0%");
    assert.match(percent(7, "fr"), /^7\s%$/u);
});

test("English and French pages carry no Chinese text", () => {
    for (const code of ["en", "fr"]) {
        const chinese = keys(code).filter((key) => /[\u3400-\u9fff]/.test(t(key, {}, code)));
        assert.deepEqual(chinese, [], code);
    }
});

test("the help for a missing device gives the device rule's text, which a portable copy lacks", () => {
    const rules = readFileSync(new URL("../../data/70-tessavine.rules", import.meta.url), "utf8")
        .split("\n").filter((line) => line.trim() && !line.startsWith("#"));
    assert.ok(rules.length >= 2);
    for (const { code } of LANGUAGES) {
        const help = t("help.udevRule", {}, code);
        for (const line of rules)
            assert.ok(help.includes(line), code + " lacks " + line);
        assert.match(t("help.udev", {}, code), /scripts\/package/, code);
    }
});
