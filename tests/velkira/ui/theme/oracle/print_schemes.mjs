// Prints every colour role of the tonal-spot scheme, light and dark, for each
// seed given on the command line, as JSON. The reference implementation is
// loaded from the package directory given as the first argument.
//   node print_schemes.mjs <package dir> <contrast level> <seed>...   (seeds as 0xAARRGGBB)
import { register } from 'node:module';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

// Some of the package's modules import siblings without the ".js" ending,
// which Node's ES module resolver refuses; retry those with it.
register('data:text/javascript,' + encodeURIComponent(`
export async function resolve(specifier, context, next) {
  try {
    return await next(specifier, context);
  } catch (e) {
    if (e.code === 'ERR_MODULE_NOT_FOUND' && specifier.startsWith('.') && !specifier.endsWith('.js')) {
      return next(specifier + '.js', context);
    }
    throw e;
  }
}`));

const [packageDir, contrastText, ...seeds] = process.argv.slice(2);
const mcu = await import(pathToFileURL(path.join(packageDir, 'index.js')).href);
const contrast = Number(contrastText);

const roles = [
  'primaryPaletteKeyColor', 'secondaryPaletteKeyColor', 'tertiaryPaletteKeyColor',
  'neutralPaletteKeyColor', 'neutralVariantPaletteKeyColor',
  'background', 'onBackground', 'surface', 'surfaceDim', 'surfaceBright',
  'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
  'surfaceContainerHigh', 'surfaceContainerHighest', 'onSurface', 'surfaceVariant',
  'onSurfaceVariant', 'inverseSurface', 'inverseOnSurface', 'outline', 'outlineVariant',
  'shadow', 'scrim', 'surfaceTint',
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer', 'inversePrimary',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
  'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant',
  'tertiaryFixed', 'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
];

const out = [];
for (const seedText of seeds) {
  const seed = Number(seedText) >>> 0;
  for (const isDark of [false, true]) {
    const scheme = new mcu.SchemeTonalSpot(mcu.Hct.fromInt(seed), isDark, contrast);
    const colors = {};
    for (const role of roles) colors[role] = scheme[role] >>> 0;
    out.push({ seed, isDark, colors });
  }
}
process.stdout.write(JSON.stringify(out));
