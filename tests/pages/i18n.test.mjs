import assert from "node:assert/strict";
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
