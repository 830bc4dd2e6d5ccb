#pragma once

/** Values chosen when the product is deployed, not stored in its files: the address that stands for
    a user who is not logged in, the controller light output and the maker's web site. The staff list
    is one more such value; it is empty, and the shared state takes it from here at start-up
    (`MySharedData::setStaffEmails` replaces it).
*/
namespace DeploymentSettings
{
/** Stands for a missing user wherever an e-mail is needed; compared against to tell whether
    somebody is signed in. */
inline constexpr const char* loggedOutEmail = "guest@veltrin.example";

/** Whether decks open the output to a "DJControl Inpulse T7" controller to show its lights. */
inline constexpr bool controllerLightOutput = false;

/** The maker's web site (update check and product pages): https, ending in "/". */
inline constexpr const char* webSiteAddress = "https://www.veltrin.example/";
} // namespace DeploymentSettings
