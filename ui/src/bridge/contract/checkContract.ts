// The check of the interface's typed command map against the core's command schema
// (`vkt-configurator --print-command-schema`, kept as command-schema.json beside commands.ts): the same
// commands, the same argument names, and for each argument a type of the same shape. The interface may
// narrow a text to chosen literals or a number to chosen values; it may not allow what the core refuses
// (a missing argument, null, a wrong kind, a list of another length) nor refuse what the core requires.
// Results are not in the schema: the registry knows only what a command takes.
import ts from 'typescript';

export type SchemaKind = 'u8' | 'u16' | 'u32' | 'u64' | 'i32' | 'bool' | 'text' | 'any' | 'channel' | 'list' | 'record';

export interface SchemaType {
  type: SchemaKind;
  nullable?: boolean;
  of?: SchemaType;
  length?: number;
  fields?: Record<string, SchemaType>;
}

export interface CommandSchema {
  commands: Record<string, { params: Record<string, SchemaType>; onlyWith?: string }>;
}

// The interface that must hold exactly the commands registered only in a mode of the program.
export const MODE_INTERFACES: Record<string, string> = { '--simulated-pedal': 'SimulatedPedalCommands' };
const ALL_COMMANDS = 'Commands';

const INTEGER_KINDS = new Set<SchemaKind>(['u8', 'u16', 'u32', 'u64', 'i32']);

// Files other than the one checked (the standard library's declarations above all) are parsed once per run.
const parsedFiles = new Map<string, ts.SourceFile | undefined>();

// A program over one file: the real commands.ts, or a test's text under a made-up name. Only the language's
// own library is loaded: the check needs the command map's types, not the page's.
export function programFor(fileName: string, text?: string): ts.Program {
  const options: ts.CompilerOptions = {
    strict: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    lib: ['lib.es2022.d.ts'],
    types: [],
    noEmit: true,
  };
  const host = ts.createCompilerHost(options);
  const getSourceFile = host.getSourceFile.bind(host);
  const fileExists = host.fileExists.bind(host);
  const readFile = host.readFile.bind(host);
  host.getSourceFile = (name, version, ...rest) => {
    if (name === fileName && text !== undefined) return ts.createSourceFile(name, text, version, true);
    if (name === fileName) return getSourceFile(name, version, ...rest);
    if (!parsedFiles.has(name)) parsedFiles.set(name, getSourceFile(name, version, ...rest));
    return parsedFiles.get(name);
  };
  if (text !== undefined) {
    host.fileExists = (name) => name === fileName || fileExists(name);
    host.readFile = (name) => (name === fileName ? text : readFile(name));
  }
  return ts.createProgram({ rootNames: [fileName], options, host });
}

// Every difference between the file's command map and the schema, in words; none when they agree.
export function contractProblems(schema: CommandSchema, program: ts.Program, fileName: string): string[] {
  const source = program.getSourceFile(fileName);
  if (!source) return [`${fileName} could not be read`];
  const checker = program.getTypeChecker();
  const interfaces = new Map<string, ts.InterfaceDeclaration>();
  for (const statement of source.statements) {
    if (ts.isInterfaceDeclaration(statement)) interfaces.set(statement.name.text, statement);
  }
  const commandsOf = (name: string): Map<string, ts.Symbol> | undefined => {
    const declaration = interfaces.get(name);
    if (!declaration) return undefined;
    const type = checker.getTypeAtLocation(declaration.name);
    return new Map(checker.getPropertiesOfType(type).map((symbol) => [symbol.name, symbol]));
  };

  const typed = commandsOf(ALL_COMMANDS);
  if (!typed) return [`${fileName} declares no interface ${ALL_COMMANDS}`];
  const problems: string[] = [];
  for (const name of Object.keys(schema.commands)) {
    if (!typed.has(name)) problems.push(`${name}: registered by the core, missing from ${ALL_COMMANDS}`);
  }
  for (const name of typed.keys()) {
    if (!(name in schema.commands)) problems.push(`${name}: in ${ALL_COMMANDS}, but the core registers no such command`);
  }

  for (const [condition, interfaceName] of Object.entries(MODE_INTERFACES)) {
    const inMode = commandsOf(interfaceName) ?? new Map<string, ts.Symbol>();
    for (const [name, command] of Object.entries(schema.commands)) {
      const only = command.onlyWith === condition;
      if (only && !inMode.has(name)) problems.push(`${name}: registered only with ${condition}, so it belongs in ${interfaceName}`);
      if (!only && inMode.has(name)) problems.push(`${name}: in ${interfaceName}, but the core registers it without ${condition} too`);
    }
  }
  for (const [name, command] of Object.entries(schema.commands)) {
    if (command.onlyWith && !(command.onlyWith in MODE_INTERFACES))
      problems.push(`${name}: registered only with ${command.onlyWith}, which has no interface of its own here`);
  }

  for (const [name, command] of Object.entries(schema.commands)) {
    const symbol = typed.get(name);
    if (!symbol) continue;
    const entry = checker.getTypeOfSymbol(symbol);
    const args = checker.getPropertyOfType(entry, 'args');
    if (!args) {
      problems.push(`${name}: has no args type`);
      continue;
    }
    problems.push(...objectProblems(checker, checker.getTypeOfSymbol(args), command.params, name, true));
  }
  return problems;
}

// The properties of an argument object or a record against the schema's keys. Top-level arguments that may
// be null may also be left out (the core reads a missing one as null); a record's fields are all required.
function objectProblems(
  checker: ts.TypeChecker,
  type: ts.Type,
  expected: Record<string, SchemaType>,
  where: string,
  topLevel: boolean,
): string[] {
  const problems: string[] = [];
  const properties = new Map(checker.getPropertiesOfType(type).map((symbol) => [symbol.name, symbol]));
  for (const key of Object.keys(expected)) {
    if (!properties.has(key)) problems.push(`${where}: the core takes \`${key}\`, the interface does not pass it`);
  }
  for (const key of properties.keys()) {
    if (!(key in expected)) problems.push(`${where}: the interface passes \`${key}\`, which the core does not take`);
  }
  for (const [key, schemaType] of Object.entries(expected)) {
    const property = properties.get(key);
    if (!property) continue;
    const optional = (property.flags & ts.SymbolFlags.Optional) !== 0;
    const at = `${where}.${key}`;
    if (optional && !(topLevel && schemaType.nullable))
      problems.push(`${at}: optional in the interface, required by the core`);
    problems.push(...typeProblems(checker, checker.getTypeOfSymbol(property), schemaType, at, optional));
  }
  return problems;
}

function typeProblems(checker: ts.TypeChecker, type: ts.Type, expected: SchemaType, where: string, optional = false): string[] {
  if (expected.type === 'any') return [];
  const members = type.isUnion() ? type.types : [type];
  const isNull = (member: ts.Type) => (member.flags & ts.TypeFlags.Null) !== 0;
  const isUndefined = (member: ts.Type) => (member.flags & ts.TypeFlags.Undefined) !== 0;
  const problems: string[] = [];
  const allowsNull = members.some(isNull);
  if (allowsNull && !expected.nullable) problems.push(`${where}: the interface allows null, the core refuses it`);
  if (expected.nullable && !allowsNull && !optional) problems.push(`${where}: the core takes null, the interface does not allow it`);
  if (members.some(isUndefined) && !optional) problems.push(`${where}: the interface allows undefined, the core refuses it`);
  const values = members.filter((member) => !isNull(member) && !isUndefined(member));
  if (values.length === 0) problems.push(`${where}: the interface allows no value but null`);
  for (const member of values) problems.push(...valueProblems(checker, member, expected, where));
  return problems;
}

function valueProblems(checker: ts.TypeChecker, type: ts.Type, expected: SchemaType, where: string): string[] {
  const shown = checker.typeToString(type);
  const wrong = (wanted: string) => [`${where}: the core takes ${wanted} (${expected.type}), the interface types ${shown}`];
  const kind = expected.type;
  if (INTEGER_KINDS.has(kind)) return isLike(type, ts.TypeFlags.NumberLike) ? [] : wrong('a number');
  if (kind === 'bool') return isLike(type, ts.TypeFlags.BooleanLike) ? [] : wrong('a boolean');
  if (kind === 'text') return isLike(type, ts.TypeFlags.StringLike) ? [] : wrong('a text');
  if (kind === 'channel') return type.getSymbol()?.name === 'Channel' ? [] : wrong('a Channel');
  if (kind === 'list') {
    const element = expected.of ?? { type: 'any' };
    if (expected.length !== undefined) {
      if (!checker.isTupleType(type)) return wrong(`a list of exactly ${expected.length} (a tuple)`);
      const elements = checker.getTypeArguments(type as ts.TypeReference);
      const fixed = (type as ts.TupleTypeReference).target;
      if (fixed.fixedLength !== expected.length || fixed.hasRestElement || fixed.minLength !== expected.length)
        return wrong(`a list of exactly ${expected.length}`);
      return elements.flatMap((item, index) => typeProblems(checker, item, element, `${where}[${index}]`));
    }
    if (!checker.isArrayType(type)) return wrong('a list');
    const [item] = checker.getTypeArguments(type as ts.TypeReference);
    return item ? typeProblems(checker, item, element, `${where}[]`) : wrong('a list');
  }
  // A record.
  const isObject = (type.flags & ts.TypeFlags.Object) !== 0 && !checker.isArrayLikeType(type) && type.getSymbol()?.name !== 'Channel';
  if (!isObject) return wrong('an object');
  return objectProblems(checker, type, expected.fields ?? {}, where, false);
}

// A type of this kind, including literals and the `string & {}` idiom that keeps a union open.
function isLike(type: ts.Type, flags: ts.TypeFlags): boolean {
  if ((type.flags & flags) !== 0) return true;
  return type.isIntersection() && type.types.some((part) => (part.flags & flags) !== 0);
}
