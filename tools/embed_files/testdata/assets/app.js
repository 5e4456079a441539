console.log("\u00e9 ??= \\");
