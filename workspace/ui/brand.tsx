// The product's marks: the brand mark picture and the wordmark.

export interface BrandMarkProps {
  size?: number;
  opacity?: number;
}

// The mark "./sketch-mark.svg", decorative.
export function BrandMark({ size = 28, opacity = 1 }: BrandMarkProps) {
  return <img class="brand-mark" src="./sketch-mark.svg" alt="" aria-hidden="true" width={size} height={size} style={{ opacity: String(opacity) }} />;
}

// The product name: the outlined-lettering wordmark, one picture for dark
// and one for light backgrounds; the style sheet shows the one that suits
// the theme.
export function BrandWordmark() {
  return (
    <span class="brand-wordmark" role="img" aria-label="Quilora Sketch">
      <img class="brand-on-dark" src="./sketch-wordmark.svg" alt="" />
      <img class="brand-on-light" src="./sketch-wordmark-light.svg" alt="" />
    </span>
  );
}
